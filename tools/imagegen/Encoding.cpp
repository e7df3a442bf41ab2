/*
 * Encodes raw 8-bit pixel rows into PNG or JPEG bytes in memory with stb_image_write, whose write
 * callback appends each chunk it produces to the output vector.
 */
#include "tools/imagegen/Encoding.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace imagegen {

namespace {

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

}  // namespace

std::vector<std::uint8_t> encodePNG(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    // The row stride is width * channels, so pixels must hold height rows packed with no padding.
    stbi_write_png_to_func(append, &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

std::vector<std::uint8_t> encodeJPEG(int width, int height, int channels, const std::vector<std::uint8_t>& pixels,
                                     int quality) {
    std::vector<std::uint8_t> out;
    // The JPEG writer takes no stride and reads the same packed rows.
    stbi_write_jpg_to_func(append, &out, width, height, channels, pixels.data(), quality);
    return out;
}

}  // namespace imagegen
