/*
 * Implements the frame accessors on two private helpers. frameOf turns a null view into an
 * all-zero rectangle. updateFrame copies the frame, applies an edit lambda to the copy and returns
 * early on null. Every getter and setter is a one-line use of one of them; moveBy and the early
 * return in fitInSize's helper are the only other branches.
 */
#include "player/ViewGeometry.h"

namespace ViewGeometry {

namespace {

ui::Rect frameOf(const ui::View* view) { return view ? view->frame() : ui::Rect{}; }

template <class Change>
void updateFrame(ui::View* view, Change change) {
    // A null view is left alone, and the lambda is never run.
    if (!view) return;
    ui::Rect f = view->frame();
    change(f);
    view->setFrame(f);
}

}  // namespace

ui::Point origin(const ui::View* view) { return frameOf(view).origin; }
void setOrigin(ui::View* view, ui::Point o) { updateFrame(view, [o](ui::Rect& f) { f.origin = o; }); }
ui::Size size(const ui::View* view) { return frameOf(view).size; }
void setSize(ui::View* view, ui::Size s) { updateFrame(view, [s](ui::Rect& f) { f.size = s; }); }

ui::Point bottomRight(const ui::View* view) {
    const ui::Rect f = frameOf(view);
    return {f.origin.x + f.size.width, f.origin.y + f.size.height};
}

ui::Point bottomLeft(const ui::View* view) {
    const ui::Rect f = frameOf(view);
    return {f.origin.x, f.origin.y + f.size.height};
}

ui::Point topRight(const ui::View* view) {
    const ui::Rect f = frameOf(view);
    return {f.origin.x + f.size.width, f.origin.y};
}

double height(const ui::View* view) { return frameOf(view).size.height; }
void setHeight(ui::View* view, double v) { updateFrame(view, [v](ui::Rect& f) { f.size.height = v; }); }
double width(const ui::View* view) { return frameOf(view).size.width; }
void setWidth(ui::View* view, double v) { updateFrame(view, [v](ui::Rect& f) { f.size.width = v; }); }
double top(const ui::View* view) { return frameOf(view).origin.y; }
void setTop(ui::View* view, double v) { updateFrame(view, [v](ui::Rect& f) { f.origin.y = v; }); }
double left(const ui::View* view) { return frameOf(view).origin.x; }
void setLeft(ui::View* view, double v) { updateFrame(view, [v](ui::Rect& f) { f.origin.x = v; }); }

double bottom(const ui::View* view) {
    const ui::Rect f = frameOf(view);
    return f.origin.y + f.size.height;
}

// Moves the view without resizing it. For example, height 40 with v = 200 gives y = 160.
void setBottom(ui::View* view, double v) { updateFrame(view, [v](ui::Rect& f) { f.origin.y = v - f.size.height; }); }

double right(const ui::View* view) {
    const ui::Rect f = frameOf(view);
    return f.origin.x + f.size.width;
}

void setRight(ui::View* view, double v) {
    // Equivalent to x = v - width. For example, x = 10, width 50 and v = 100 give x = 50.
    updateFrame(view, [v](ui::Rect& f) { f.origin.x += v - (f.origin.x + f.size.width); });
}

void moveBy(ui::View* view, ui::Point d) {
    if (!view) return;
    // Shifting the centre moves the view without touching its size.
    const ui::Point c = view->center();
    view->setCenter({c.x + d.x, c.y + d.y});
}

// Origin stays put; only the size is scaled.
void scaleBy(ui::View* view, double s) {
    updateFrame(view, [s](ui::Rect& f) {
        f.size.width *= s;
        f.size.height *= s;
    });
}

void fitInSize(ui::View* view, ui::Size target) {
    updateFrame(view, [target](ui::Rect& f) {
        double w = f.size.width, h = f.size.height;
        // Comparisons with NaN are false, so a NaN dimension skips its step.
        if (h != 0 && h > target.height) {
            const double k = target.height / h;
            w *= k;
            h *= k;
        }
        // A width equal to the target gives k = 1 and leaves the size unchanged.
        if (w != 0 && w >= target.width) {
            const double k = target.width / w;
            w *= k;
            h *= k;
        }
        f.size = {w, h};
    });
}

}  // namespace ViewGeometry
