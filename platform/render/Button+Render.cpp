#include <algorithm>
#include <cmath>

#include "platform/render/PaintContext.h"
#include "platform/ui/Button.h"

namespace render {

namespace {

constexpr double kImageTitleGap = 4;

// The soft white glow a button shows under the finger when it asks for it.
void paintTouchGlow(cairo_t* cr, const ui::Rect& bounds) {
    const double r = std::max(std::min(bounds.width(), bounds.height()) * 0.5, 10.0);
    cairo_pattern_t* glow = cairo_pattern_create_radial(bounds.midX(), bounds.midY(), 0, bounds.midX(), bounds.midY(), r);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_set_source(cr, glow);
    cairo_arc(cr, bounds.midX(), bounds.midY(), r, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

}  // namespace

void paintButton(const PaintContext& ctx, const ui::Button& button, const ui::Rect& bounds) {
    // The background image stretches over the whole button.
    paintImage(ctx, button.currentBackgroundImage(), bounds);

    // Image and title sit side by side, centred together; an image larger than the button
    // shrinks to fit it, keeping its aspect.
    const auto image = button.currentImage();
    const auto title = button.currentTitle();
    ui::Size imageSize = image ? image->size() : ui::Size{};
    if (imageSize.width > bounds.width() || imageSize.height > bounds.height()) {
        const double s = std::min(bounds.width() / imageSize.width, bounds.height() / imageSize.height);
        imageSize = {imageSize.width * s, imageSize.height * s};
    }
    TextStyle style;
    style.fontSize = button.titleFont().pointSize;
    style.bold = button.titleFont().bold;
    style.color = button.currentTitleColor();
    const bool hasTitle = title && !title->empty();
    const double gap = hasTitle && imageSize.width > 0 ? kImageTitleGap : 0;
    const double room = std::max(bounds.width() - imageSize.width - gap, 0.0);
    const double titleWidth = hasTitle ? std::min(ctx.text.measureLine(*title, style, room).width, room) : 0;
    const double left = bounds.x() + (bounds.width() - imageSize.width - gap - titleWidth) * 0.5;
    if (image) {
        paintImage(ctx, image, {left, bounds.y() + (bounds.height() - imageSize.height) * 0.5, imageSize.width,
                                imageSize.height});
    }
    if (hasTitle) {
        ctx.text.draw(ctx.cr, *title, style, {left + imageSize.width + gap, bounds.y(), titleWidth, bounds.height()});
    }
    if (button.isHighlighted() && button.showsTouchWhenHighlighted()) paintTouchGlow(ctx.cr, bounds);
}

}  // namespace render
