/*
 * Wraps a pixel buffer as a drawing target. create checks the sizes against the buffer and the
 * layout, and createWithOwnBuffer allocates a zeroed buffer and passes it through the same checks.
 * drawImage composites an image into the pixels in place, and makeImage copies them out. The
 * layout chosen from bitmapInfo tells each pass where red, green, blue and alpha sit in a 4-byte
 * pixel.
 */
#include "platform/ui/BitmapContext.h"

#include <new>

#include "platform/ui/Image.h"

namespace ui {

std::shared_ptr<BitmapContext> BitmapContext::create(std::uint8_t* data, std::size_t length, std::size_t width,
                                                     std::size_t height, std::size_t bitsPerComponent,
                                                     std::size_t bytesPerRow, std::uint32_t bitmapInfo) {
    const auto layout = PixelLayout::forBitmapInfo(bitmapInfo, 32);
    if (!data || !layout || bitsPerComponent != 8 || width == 0 || height == 0) return nullptr;
    // Each row must hold width 4-byte pixels, and the buffer must hold height rows: width 100
    // needs bytesPerRow of at least 400, since 399 / 4 = 99. The first test also rejects a
    // bytesPerRow of 0 before it is divided by.
    if (bytesPerRow / 4 < width || length / bytesPerRow < height) return nullptr;
    std::shared_ptr<BitmapContext> c(new BitmapContext());
    c->data_ = data;
    c->width_ = width;
    c->height_ = height;
    c->bytesPerRow_ = bytesPerRow;
    c->bitmapInfo_ = bitmapInfo;
    c->layout_ = *layout;
    return c;
}

std::shared_ptr<BitmapContext> BitmapContext::createWithOwnBuffer(std::size_t width, std::size_t height,
                                                                  std::size_t bytesPerRow, std::uint32_t bitmapInfo) {
    // Keeps the multiplication below from wrapping.
    if (height != 0 && bytesPerRow > SIZE_MAX / height) return nullptr;
    std::vector<std::uint8_t> buffer;
    try {
        buffer.assign(bytesPerRow * height, 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::length_error&) {
        return nullptr;
    }
    auto c = create(buffer.data(), buffer.size(), width, height, 8, bytesPerRow, bitmapInfo);
    if (c) c->own_ = std::move(buffer);  // moving a vector keeps its storage, so data_ stays valid
    return c;
}

void BitmapContext::drawImage(const Image& image) {
    if (image.isEmpty()) return;
    const auto& src = image.rgba();
    const auto sw = static_cast<std::size_t>(image.pixelWidth());
    const auto sh = static_cast<std::size_t>(image.pixelHeight());
    const PixelLayout& l = layout_;
    for (std::size_t y = 0; y < height_; ++y) {
        std::uint8_t* px = data_ + y * bytesPerRow_;
        // Nearest-pixel scaling by integer division: a 2-row image drawn into 4 rows maps y 0 and
        // 1 to source row 0, and y 2 and 3 to source row 1.
        const std::size_t sy = y * sh / height_;
        for (std::size_t x = 0; x < width_; ++x, px += 4) {
            const std::uint8_t* s = &src[(sy * sw + x * sw / width_) * 4];
            const std::uint8_t a = s[3];
            // Source over, in premultiplied values.
            const auto over = [&](int at, std::uint8_t c) {
                px[at] = static_cast<std::uint8_t>(premultiplyChannel(c, a) + premultiplyChannel(px[at], 255 - a));
            };
            over(l.r, s[0]);
            over(l.g, s[1]);
            over(l.b, s[2]);
            // Source alpha plus destination alpha scaled by the source's complement, so an opaque
            // source pixel leaves alpha at 255.
            px[l.a] = static_cast<std::uint8_t>(a + premultiplyChannel(px[l.a], 255 - a));
        }
    }
}

std::shared_ptr<Image> BitmapContext::makeImage() const {
    return imageFromPixels(data_, length(), width_, height_, bytesPerRow_, layout_);
}

}  // namespace ui
