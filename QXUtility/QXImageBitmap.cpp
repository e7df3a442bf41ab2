/*
 * Converts between images and raw pixel buffers. Reading an image makes a premultiplied RGBA
 * context of its pixel size, draws the image into it and copies out the whole buffer. Building an
 * image checks the sizes, picks the alpha layout and hands the buffer to the platform call.
 * product32 keeps the size products within 32-bit signed range.
 */
#include "QXUtility/QXImageBitmap.h"

#include <limits>

#include "QXUtility/SystemLog.h"
#include "platform/ui/BitmapContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/PixelLayout.h"

namespace QXUtility::QXImageBitmap {

namespace {

constexpr std::uint32_t kRGBA8Info = ui::BitmapInfo::ByteOrder32Big | ui::BitmapInfo::AlphaPremultipliedLast;

// Products the phone works out in 32-bit signed arithmetic; nothing where they would overflow.
std::optional<std::int32_t> product32(std::int32_t a, std::int32_t b) {
    // Widening to 64 bits makes the product exact; e.g. 1,000,000 x 3,000 = 3,000,000,000 exceeds
    // 2,147,483,647, so nothing is returned.
    const auto p = static_cast<std::int64_t>(a) * b;
    if (p < std::numeric_limits<std::int32_t>::min() || p > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(p);
}

}  // namespace

std::shared_ptr<ui::BitmapContext> newBitmapRGBA8ContextFromImage(const ui::Image& image, sdk::Log& log) {
    const auto w = static_cast<std::size_t>(image.pixelWidth());
    const auto h = static_cast<std::size_t>(image.pixelHeight());
    // Guards w x 4, the row byte count passed below, against size_t overflow.
    if (w > std::numeric_limits<std::size_t>::max() / 4) {
        systemLog("Error allocating memory for bitmap\n", log);
        return nullptr;
    }
    if (w == 0 || h == 0) {
        systemLog("Bitmap context not created", log);
        return nullptr;
    }
    // Rows are packed at four bytes a pixel; e.g. a 640 x 480 image gives 2,560-byte rows.
    auto context = ui::BitmapContext::createWithOwnBuffer(w, h, w * 4, kRGBA8Info);
    if (!context) systemLog("Error allocating memory for bitmap\n", log);
    return context;
}

std::optional<std::vector<std::uint8_t>> convertUIImageToBitmapRGBA8(const std::shared_ptr<ui::Image>& image,
                                                                     sdk::Log& log) {
    if (!image) return std::nullopt;
    const auto context = newBitmapRGBA8ContextFromImage(*image, log);
    if (!context) return std::nullopt;
    context->drawImage(*image);
    if (!context->data()) {
        systemLog("Error getting bitmap pixel data\n", log);
        return std::nullopt;
    }
    // The bytes are copied out, so the vector outlives the context; its size is the context's
    // length.
    return std::vector<std::uint8_t>(context->data(), context->data() + context->length());
}

std::shared_ptr<ui::Image> convertBitmapRGB8ToUIImage(std::span<const std::uint8_t> buffer, std::int32_t width,
                                                      std::int32_t height) {
    // E.g. width 100 gives a line size of 300.
    const auto linesize = product32(width, 3);
    if (!linesize) return nullptr;
    return convertBitmapRGB8ToUIImage(buffer, *linesize, width, height);
}

std::shared_ptr<ui::Image> convertBitmapRGB8ToUIImage(std::span<const std::uint8_t> buffer, std::int32_t linesize,
                                                      std::int32_t width, std::int32_t height) {
    return convertBitmapRGB888ToUIImage(buffer, linesize, width, height, false, false);
}

std::shared_ptr<ui::Image> convertBitmapRGB888ToUIImage(std::span<const std::uint8_t> buffer, std::int32_t linesize,
                                                        std::int32_t width, std::int32_t height, bool hasAlpha,
                                                        bool isAlphaFirst) {
    // The linesize x height test only rejects overflow; the buffer's own length goes on to
    // imageFromPixels.
    if (width <= 0 || height <= 0 || linesize <= 0 || !product32(linesize, height)) return nullptr;
    // Without alpha a pixel takes 24 bits, with alpha 32, the alpha placed last or first.
    const std::uint32_t info = !hasAlpha      ? ui::BitmapInfo::AlphaNone
                               : isAlphaFirst ? ui::BitmapInfo::AlphaPremultipliedFirst
                                              : ui::BitmapInfo::AlphaPremultipliedLast;
    const auto layout = ui::PixelLayout::forBitmapInfo(info, hasAlpha ? 32 : 24);
    if (!layout) return nullptr;
    return ui::imageFromPixels(buffer.data(), buffer.size(), static_cast<std::size_t>(width),
                               static_cast<std::size_t>(height), static_cast<std::size_t>(linesize), *layout);
}

}  // namespace QXUtility::QXImageBitmap
