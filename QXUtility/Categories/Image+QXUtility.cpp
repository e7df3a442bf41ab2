/*
 * Makes, cuts, resizes and encodes images on the platform's image and render layers. Resizing has
 * two stages: fillCut picks the middle region of the source that has the target's aspect ratio and
 * croppedImage copies out its pixels, then the piece is drawn to fill a new context of the target
 * size. Every drawing step is bracketed by beginImageContextWithSize and endImageContext, which
 * must be paired because the render calls act on the current context.
 */
#include "QXUtility/Categories/Image+QXUtility.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/ImageContext.h"
#include "platform/ui/BitmapContext.h"
#include "platform/ui/Image.h"
#include "platform/ui/PixelLayout.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace QXCategories {

namespace {

// Premultiplied alpha first in a little-endian 32-bit word, which lays the bytes out in memory as
// B, G, R, A.
constexpr std::uint32_t kBGRAInfo = ui::BitmapInfo::ByteOrder32Little | ui::BitmapInfo::AlphaPremultipliedFirst;

// The cut rectangle of the fill-and-cut resize, in the image's points, with the phone's mix of
// single and double precision.
ui::Rect fillCut(const ui::Image& image, ui::Size target) {
    // Example: a 400x200 image into a 100x100 target has a ratio of 2, not below 1, so the second
    // branch cuts width 100*200/100 = 200 from x = (400-200)*0.5 = 100, which is the middle
    // square.
    const ui::Size size = image.size();
    const auto sw = static_cast<float>(size.width);
    const auto sh = static_cast<float>(size.height);
    // A source that is relatively taller than the target keeps its full width and is trimmed
    // equally at top and bottom.
    if (sw / sh < target.width / target.height) {
        const auto ch = static_cast<float>(target.height * sw / target.width);
        const auto y = static_cast<float>((size.height - ch) * 0.5);
        return {0, y, sw, ch};
    }
    const auto cw = static_cast<float>(target.width * sh / target.height);
    const auto x = static_cast<float>((size.width - cw) * 0.5);
    return {x, 0, cw, sh};
}

}  // namespace

std::shared_ptr<ui::Image> imageWith32BGRAData(std::span<const std::uint8_t> data, std::uint64_t width,
                                               std::uint64_t height, std::uint64_t bytesPerRow) {
    const auto layout = ui::PixelLayout::forBitmapInfo(kBGRAInfo, 32);
    return ui::imageFromPixels(data.data(), data.size(), width, height, bytesPerRow, *layout);
}

std::shared_ptr<ui::Image> imageWithCGContextRef(const std::shared_ptr<ui::BitmapContext>& context) {
    return context ? context->makeImage() : nullptr;
}

std::shared_ptr<ui::Image> imageFromView(ui::View& view) {
    // The context gets the view's bounds size, so the snapshot has that size in points.
    beginImageContextWithSize(view.bounds().size);
    // The view is unhidden only while it renders, and the flag is restored after the context
    // closes.
    const bool hidden = view.isHidden();
    view.setHidden(false);
    render::renderViewInCurrentContext(view, ns::RunLoop::main().now());
    auto image = render::getImageFromCurrentImageContext();
    endImageContext();
    view.setHidden(hidden);
    return image;
}

std::shared_ptr<ui::Image> imageFromView(ui::View& view, ui::Size size) {
    auto snapshot = imageFromView(view);
    // An equal size returns the snapshot unchanged, with no second redraw.
    if (view.bounds().size == size) return snapshot;
    return imageWithImage(snapshot, size);
}

std::shared_ptr<ui::Image> croppedImage(const ui::Image& image, const ui::Rect& rect) {
    // The cut is taken in pixels: a picture of scale 2 has twice as many as it has points.
    const double s = image.scale();
    // A rectangle with negative width or height is normalized first.
    const ui::Rect r = rect.standardized();
    // Example at scale 2: x from 10.2 with width 5 gives x0 = floor(20.4) = 20 and x1 = ceil(30.4)
    // = 31, so partly covered pixels are kept. The edges are then clamped to the image.
    const double x0 = std::max(0.0, std::floor(r.minX() * s)), y0 = std::max(0.0, std::floor(r.minY() * s));
    const double x1 = std::min<double>(image.pixelWidth(), std::ceil(r.maxX() * s));
    const double y1 = std::min<double>(image.pixelHeight(), std::ceil(r.maxY() * s));
    // A rectangle wholly outside the image, one without area, or one with NaN edges leaves no
    // pixels and gives nothing.
    if (!(x1 > x0 && y1 > y0)) return nullptr;
    const auto px = static_cast<std::size_t>(x0), py = static_cast<std::size_t>(y0);
    const auto pw = static_cast<std::size_t>(x1 - x0), ph = static_cast<std::size_t>(y1 - y0);
    // The source's RGBA rows are read as tightly packed at four bytes per pixel.
    const std::size_t stride = static_cast<std::size_t>(image.pixelWidth()) * 4;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(pw * ph * 4);
    for (std::size_t y = py; y < py + ph; ++y) {
        const auto* row = image.rgba().data() + y * stride + px * 4;
        rgba.insert(rgba.end(), row, row + pw * 4);
    }
    return ui::Image::imageWithPixels(static_cast<int>(pw), static_cast<int>(ph), std::move(rgba));
}

std::shared_ptr<ui::Image> imageWithImage(const std::shared_ptr<ui::Image>& image, ui::Size size) {
    if (!image || image->isEmpty()) return nullptr;
    // Rejects zero, negative, infinite and NaN sizes; NaN fails every > comparison.
    if (!(size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height))) return nullptr;
    // fillCut works in the image's points because croppedImage takes its rectangle in points.
    const auto piece = croppedImage(*image, fillCut(*image, size));
    if (!piece) return nullptr;
    beginImageContextWithSize(size);
    render::drawImageInRect(*piece, {0, 0, size.width, size.height});
    auto result = render::getImageFromCurrentImageContext();
    endImageContext();
    return result;
}

std::shared_ptr<ui::Image> resizeFitToSize(const std::shared_ptr<ui::Image>& image, ui::Size size) {
    return imageWithImage(image, size);
}

std::optional<std::string> encodeToBase64String(const ui::Image& image) {
    const auto png = render::pngDataOfImage(image);
    if (!png) return std::nullopt;
    // Four characters per started group of three bytes, plus the zero that EVP_EncodeBlock writes
    // after them. For example, 10 bytes need 4*4 = 16 characters plus 1.
    std::string out(4 * ((png->size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), png->data(), static_cast<int>(png->size()));
    // Drops the trailing zero; a negative count leaves the empty text.
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out;
}

void saveAsPNGFile(const ui::Image& image, const std::string& path) {
    const auto png = render::pngDataOfImage(image);
    if (!png) return;
    ns::FileManager::writeAtomically(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()));
}

void beginImageContextWithSize(ui::Size size) {
    // Only a scale of exactly 2 gets a scale-2 context.
    if (ui::Screen::mainScreen().scale() == 2.0) {
        render::beginImageContextWithOptions(size, true, 2.0);
    } else {
        render::beginImageContext(size);
    }
}

void endImageContext() { render::endImageContext(); }

}  // namespace QXCategories
