#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/ui/Geometry.h"

namespace ui {
class BitmapContext;
class Image;
class View;
}  // namespace ui

// Operations the library adds to images.
namespace QXCategories {

// An image of premultiplied B, G, R, A pixels; the image keeps its own copy. Nothing when no
// context can be made over the buffer (zero sizes, short rows, a buffer shorter than its rows).
std::shared_ptr<ui::Image> imageWith32BGRAData(std::span<const std::uint8_t> data, std::uint64_t width,
                                               std::uint64_t height, std::uint64_t bytesPerRow);
// The context's pixels now; nothing without a context.
std::shared_ptr<ui::Image> imageWithCGContextRef(const std::shared_ptr<ui::BitmapContext>& context);

// The view with its subviews at its bounds size, also while it is hidden (it stays hidden).
std::shared_ptr<ui::Image> imageFromView(ui::View& view);
// The snapshot, resized when the size differs from the view's own.
std::shared_ptr<ui::Image> imageFromView(ui::View& view, ui::Size size);
// An image of exactly that size, filled by the middle of the given one: the overflow of its
// relatively longer side is cut off equally at both ends. Nothing for a size without area.
std::shared_ptr<ui::Image> imageWithImage(const std::shared_ptr<ui::Image>& image, ui::Size size);
std::shared_ptr<ui::Image> resizeFitToSize(const std::shared_ptr<ui::Image>& image, ui::Size size);
// The part of the image inside the rectangle, in points, as an image of scale 1 in pixels.
std::shared_ptr<ui::Image> croppedImage(const ui::Image& image, const ui::Rect& rect);

// The image's PNG bytes in standard base64 without line breaks; nothing for an empty image.
std::optional<std::string> encodeToBase64String(const ui::Image& image);
// Writes the PNG bytes atomically; whether that worked is not reported.
void saveAsPNGFile(const ui::Image& image, const std::string& path);

// Opens an image context: an opaque one at scale 2 on a screen of scale 2 exactly, otherwise a
// transparent one at scale 1 (scale-3 screens too).
void beginImageContextWithSize(ui::Size size);
void endImageContext();

}  // namespace QXCategories
