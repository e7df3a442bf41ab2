#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/Image.h"

// The first two bytes pick the view's size in pixels (steps of four, zero for none); the rest are
// the image's bytes, as a feed's cover arrives.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const ui::Size fit{data[0] * 4.0, data[1] * 4.0};
    const std::vector<std::uint8_t> bytes(data + 2, data + size);
    const auto image = ui::Image::imageWithData(bytes, 2, fit);
    if (!image) return 0;
    // Every pixel read, so a short buffer shows up under the sanitizer.
    std::uint32_t sum = 0;
    for (std::uint8_t b : image->rgba()) sum += b;
    const bool sized = image->rgba().size() == static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4;
    return sized || sum == 0 ? 0 : 1;
}
