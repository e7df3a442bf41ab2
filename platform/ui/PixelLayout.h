#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace ui {

class Image;

// Bitmap info bits, the phone's numbers: the alpha kind in the low bits, the byte order of a
// 32-bit pixel above them.
namespace BitmapInfo {
constexpr std::uint32_t AlphaNone = 0;
constexpr std::uint32_t AlphaPremultipliedLast = 1;
constexpr std::uint32_t AlphaPremultipliedFirst = 2;
constexpr std::uint32_t AlphaInfoMask = 0x1F;
constexpr std::uint32_t ByteOrderDefault = 0;
constexpr std::uint32_t ByteOrder32Little = 0x2000;
constexpr std::uint32_t ByteOrder32Big = 0x4000;
constexpr std::uint32_t ByteOrderMask = 0x7000;
}  // namespace BitmapInfo

// Where the channels of one pixel lie in memory, 8 bits each. Colour is premultiplied by alpha
// when the pixel has alpha.
struct PixelLayout {
    int bytesPerPixel = 4;
    int r = 0, g = 1, b = 2;
    int a = 3;  // -1: no alpha, every pixel opaque

    // The layout of an 8-bit-per-channel pixel of that size and bitmap info; nothing for the
    // combinations the platform does not draw (alpha without premultiplication among them).
    static std::optional<PixelLayout> forBitmapInfo(std::uint32_t bitmapInfo, int bitsPerPixel);
};

std::uint8_t premultiplyChannel(std::uint8_t c, std::uint8_t a);
std::uint8_t unpremultiplyChannel(std::uint8_t c, std::uint8_t a);

// A copy of width x height pixels of the layout, rows bytesPerRow apart, as an image of scale 1.
// Nothing when the sizes are zero, a row is shorter than its pixels or the buffer is shorter
// than the rows.
std::shared_ptr<Image> imageFromPixels(const std::uint8_t* data, std::size_t length, std::size_t width,
                                       std::size_t height, std::size_t bytesPerRow, const PixelLayout& layout);

}  // namespace ui
