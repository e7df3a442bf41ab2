// PNG and JPEG decoding for Image: the signature picks the decoder.
#include <algorithm>

#include "platform/ui/Image.h"
#include "platform/ui/ImageDecoders.h"

namespace ui {

namespace {

bool startsWith(const std::vector<std::uint8_t>& data, std::initializer_list<std::uint8_t> signature) {
    return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
}

}  // namespace

std::optional<DecodedImage> decodeImage(const std::vector<std::uint8_t>& data, Size fitPixels) {
    if (startsWith(data, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) return decodePNG(data, fitPixels);
    if (startsWith(data, {0xff, 0xd8, 0xff})) return decodeJPEG(data, fitPixels);
    return std::nullopt;
}

}  // namespace ui
