/*
 * Builds image views and works out where an image of a given size lands inside a view's bounds
 * under each content mode. initWithImage sizes the view to the image before storing it, and
 * sizeThatFits reports the image's size whatever size is proposed. imageRect passes the content
 * mode, the image size and the bounds to contentRect, a free function that works on any size and
 * rectangle without needing a view.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

namespace ui {

ImageView::ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

std::shared_ptr<ImageView> ImageView::initWithImage(std::shared_ptr<Image> image) {
    // A null image gives a zero-sized view at the origin.
    const Size s = image ? image->size() : Size{};
    auto view = std::make_shared<ImageView>(Rect{0, 0, s.width, s.height});
    view->setImage(std::move(image));
    return view;
}

// The proposed size is ignored; with no image the fitting size is zero.
Size ImageView::sizeThatFits(Size) const { return image_ ? image_->size() : Size{}; }

Rect ImageView::imageRect() const { return contentRect(contentMode(), image_ ? image_->size() : Size{}, bounds()); }

Rect contentRect(ContentMode mode, Size c, const Rect& b) {
    const double w = b.width(), h = b.height();
    // Places a cw by ch box at fractions fx, fy of the space left over in the bounds: 0 pins it to
    // the left or top edge, 0.5 centres it, and 1 pins it to the right or bottom. The leftover is
    // negative when the content is larger than the bounds, so the box then overhangs.
    auto at = [&](double fx, double fy, double cw, double ch) {
        return Rect{b.x() + (w - cw) * fx, b.y() + (h - ch) * fy, cw, ch};
    };
    switch (mode) {
        case ContentMode::ScaleAspectFit:
        case ContentMode::ScaleAspectFill: {
            // A content size with no area cannot be scaled, so it collapses to a zero-size
            // rectangle at the bounds' centre.
            if (c.width <= 0 || c.height <= 0) return {b.midX(), b.midY(), 0, 0};
            const double sx = w / c.width, sy = h / c.height;
            // With bounds 200 by 100 and an image 100 by 100, sx is 2 and sy is 1. Fit uses 1,
            // giving 100 by 100 starting 50 in from the left. Fill uses 2, giving 200 by 200
            // starting 50 above the top.
            const double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
            return at(0.5, 0.5, c.width * s, c.height * s);
        }
        case ContentMode::Center: return at(0.5, 0.5, c.width, c.height);
        case ContentMode::Top: return at(0.5, 0, c.width, c.height);
        case ContentMode::Bottom: return at(0.5, 1, c.width, c.height);
        case ContentMode::Left: return at(0, 0.5, c.width, c.height);
        case ContentMode::Right: return at(1, 0.5, c.width, c.height);
        case ContentMode::TopLeft: return at(0, 0, c.width, c.height);
        case ContentMode::TopRight: return at(1, 0, c.width, c.height);
        case ContentMode::BottomLeft: return at(0, 1, c.width, c.height);
        case ContentMode::BottomRight: return at(1, 1, c.width, c.height);
        case ContentMode::ScaleToFill:
        // These modes stretch the content over the whole bounds.
        case ContentMode::Redraw: break;
    }
    return b;
}

}  // namespace ui
