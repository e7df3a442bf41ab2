/*
 * Maps bitmap-info bits to the byte position of each channel, and copies a buffer in such a layout
 * into tightly packed RGBA with colour un-premultiplied, which goes to Image::imageWithPixels.
 * forBitmapInfo accepts 24-bit pixels without alpha, or 32-bit premultiplied pixels in default,
 * big or little byte order. The default order gets the same layout as big.
 */
#include "platform/ui/PixelLayout.h"

#include <limits>
#include <vector>

#include "platform/ui/Image.h"

namespace ui {

std::optional<PixelLayout> PixelLayout::forBitmapInfo(std::uint32_t info, int bitsPerPixel) {
    const std::uint32_t alpha = info & BitmapInfo::AlphaInfoMask;
    const std::uint32_t order = info & BitmapInfo::ByteOrderMask;
    if (alpha == BitmapInfo::AlphaNone) {
        if (bitsPerPixel != 24 || order != BitmapInfo::ByteOrderDefault) return std::nullopt;
        return PixelLayout{3, 0, 1, 2, -1};
    }
    if (bitsPerPixel != 32) return std::nullopt;
    const bool little = order == BitmapInfo::ByteOrder32Little;
    if (!little && order != BitmapInfo::ByteOrderDefault && order != BitmapInfo::ByteOrder32Big) return std::nullopt;
    // The 32-bit word reads RGBA or ARGB from its high byte down; little-endian memory turns it round.
    if (alpha == BitmapInfo::AlphaPremultipliedLast) {
        // Example: an RGBA word stored little-endian puts its low byte first, so memory holds A,
        // B, G, R and r sits at index 3.
        return little ? PixelLayout{4, 3, 2, 1, 0} : PixelLayout{4, 0, 1, 2, 3};
    }
    if (alpha == BitmapInfo::AlphaPremultipliedFirst) {
        return little ? PixelLayout{4, 2, 1, 0, 3} : PixelLayout{4, 1, 2, 3, 0};
    }
    return std::nullopt;
}

std::uint8_t premultiplyChannel(std::uint8_t c, std::uint8_t a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

std::uint8_t unpremultiplyChannel(std::uint8_t c, std::uint8_t a) {
    if (a == 0) return 0;
    // Rounds to nearest and clamps colour above alpha. c 64 with a 128 gives 16384 / 128 = 128; c
    // 200 with a 100 gives 510, stored as 255. Alpha 255 returns c unchanged.
    const unsigned v = (c * 255u + a / 2u) / a;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

std::shared_ptr<Image> imageFromPixels(const std::uint8_t* data, std::size_t length, std::size_t width,
                                       std::size_t height, std::size_t bytesPerRow, const PixelLayout& layout) {
    constexpr std::size_t kMaxSide = std::numeric_limits<int>::max() / 4;
    if (!data || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    // Written as divisions so no product can overflow. A bytesPerRow of 0 fails here, before the
    // next line divides by it.
    if (bytesPerRow / static_cast<std::size_t>(layout.bytesPerPixel) < width) return nullptr;
    if (length / bytesPerRow < height) return nullptr;
    std::vector<std::uint8_t> rgba(width * height * 4);
    std::uint8_t* out = rgba.data();
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* px = data + y * bytesPerRow;
        for (std::size_t x = 0; x < width; ++x, px += layout.bytesPerPixel, out += 4) {
            // Without alpha every pixel counts as 255, which leaves its colour as stored.
            const std::uint8_t a = layout.a < 0 ? 255 : px[layout.a];
            out[0] = unpremultiplyChannel(px[layout.r], a);
            out[1] = unpremultiplyChannel(px[layout.g], a);
            out[2] = unpremultiplyChannel(px[layout.b], a);
            out[3] = a;
        }
    }
    return Image::imageWithPixels(static_cast<int>(width), static_cast<int>(height), std::move(rgba));
}

}  // namespace ui
