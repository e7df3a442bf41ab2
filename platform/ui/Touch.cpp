/*
 * Converts a touch's stored window locations into a view's coordinates through its window; with no
 * view or no live window, the window point comes back unchanged.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/Window.h"

namespace ui {

Point Touch::convert(Point windowPoint, const View* view) const {
    auto window = window_.lock();
    if (!view || !window) return windowPoint;
    return window->convertPointToView(windowPoint, view);
}

Point Touch::locationInView(const View* view) const { return convert(location_, view); }

Point Touch::previousLocationInView(const View* view) const { return convert(previous_, view); }

}  // namespace ui
