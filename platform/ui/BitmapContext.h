#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/PixelLayout.h"

namespace ui {

class Image;

// A drawing target over a buffer of 32-bit pixels, 8 bits a channel, colour premultiplied.
// Either over the caller's buffer, which it neither frees nor outlives, or over a zeroed
// buffer of its own.
class BitmapContext {
public:
    // Nothing for zero sizes, rows shorter than their pixels, a layout the platform does not
    // draw into, or a buffer shorter than its rows.
    static std::shared_ptr<BitmapContext> create(std::uint8_t* data, std::size_t length, std::size_t width,
                                                 std::size_t height, std::size_t bitsPerComponent,
                                                 std::size_t bytesPerRow, std::uint32_t bitmapInfo);
    // The buffer is the context's own, zeroed; nothing when the sizes cannot be held.
    static std::shared_ptr<BitmapContext> createWithOwnBuffer(std::size_t width, std::size_t height,
                                                              std::size_t bytesPerRow, std::uint32_t bitmapInfo);

    std::uint8_t* data() const { return data_; }
    std::size_t width() const { return width_; }
    std::size_t height() const { return height_; }
    std::size_t bytesPerRow() const { return bytesPerRow_; }
    std::size_t length() const { return bytesPerRow_ * height_; }
    std::uint32_t bitmapInfo() const { return bitmapInfo_; }

    // Draws the image over the whole context, stretched to it (nearest pixel), over what is there.
    void drawImage(const Image& image);
    // A copy of the pixels now, as an image of scale 1.
    std::shared_ptr<Image> makeImage() const;

private:
    BitmapContext() = default;

    std::vector<std::uint8_t> own_;
    std::uint8_t* data_ = nullptr;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::size_t bytesPerRow_ = 0;
    std::uint32_t bitmapInfo_ = 0;
    PixelLayout layout_;
};

}  // namespace ui
