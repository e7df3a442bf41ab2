#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Image;
class View;
}  // namespace ui

// Image contexts: pictures drawn off screen through a stack of current contexts per thread,
// as the phone's UIGraphics functions keep them. Sizes are in points, the pictures have the
// context's scale.
namespace render {

// Transparent at scale 1.
void beginImageContext(ui::Size size);
// An opaque context starts black and yields opaque pictures. A scale of 0 or less takes the
// main screen's. A size that makes no picture opens a context that draws nothing and yields
// no image, so begin and end still pair up.
void beginImageContextWithOptions(ui::Size size, bool opaque, double scale);
// Closes the current context; nothing when none is open.
void endImageContext();
bool hasCurrentImageContext();
// The current context's picture; nothing without a context or a picture.
std::shared_ptr<ui::Image> getImageFromCurrentImageContext();

// Draws into the current context, in its points: the image stretched over the rectangle, or
// the view with its subviews in its own bounds coordinates (at the presentation values of now).
void drawImageInRect(const ui::Image& image, const ui::Rect& rect);
void renderViewInCurrentContext(const ui::View& view, ns::Nanos now);

// The image as PNG file bytes; nothing for an empty image.
std::optional<std::vector<std::uint8_t>> pngDataOfImage(const ui::Image& image);

}  // namespace render
