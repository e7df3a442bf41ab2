/*
 * Adjusts a view's layout in two ways: by changing the constant of one of its own constraints, or
 * by passing its frame through a rectangle operation and storing the result. Every frame operation
 * goes through apply, which reads the frame, calls the operation with the extra arguments and sets
 * the returned rectangle, so the view is written once per call. The centring-in-parent forms first
 * work out the reference rectangle and then reuse the centring-in-frame forms.
 */
#include "QXUtility/Categories/View+QXUtility.h"

#include "QXUtility/QXUtility+Frame.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace QXCategories {

namespace F = QXUtility::QXFrame;

namespace {

// Op is any callable that takes the current frame followed by the Args, which are passed by value.
template <class Op, class... Args>
void apply(ui::View& view, Op op, Args... args) {
    view.setFrame(op(view.frame(), args...));
}

// A view with no superview gets a default-constructed rectangle as its reference.
ui::Rect parentFrame(const ui::View& view) {
    const auto parent = view.superview();
    return parent ? parent->frame() : ui::Rect{};
}

}  // namespace

bool updateConstraintWidthValue(ui::View& view, double value) {
    return updateConstraintValue(view, value, ui::LayoutAttribute::Width);
}

bool updateConstraintHeightValue(ui::View& view, double value) {
    return updateConstraintValue(view, value, ui::LayoutAttribute::Height);
}

// Only the constraints returned by constraints() are searched, in that order. The first one whose
// firstAttribute matches is changed and the search stops, so a later matching constraint keeps its
// constant. A constraint that names this attribute only as its second attribute is never matched.
bool updateConstraintValue(ui::View& view, double value, long attribute) {
    for (const auto& constraint : view.constraints()) {
        if (constraint->firstAttribute() != attribute) continue;
        constraint->setConstant(value);
        return true;
    }
    return false;
}

void frameResizeToSize(ui::View& v, ui::Size s) { apply(v, F::resizeToSize, s); }
void frameResizeToWidth(ui::View& v, double w, double h) {
    // The cast picks the two-argument overload, because an overloaded function name cannot be
    // deduced as a template argument.
    apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double, double)>(F::resizeToWidth), w, h);
}
void frameResizeToWidth(ui::View& v, double w) {
    apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double)>(F::resizeToWidth), w);
}
void frameResizeToHeight(ui::View& v, double h) { apply(v, F::resizeToHeight, h); }
void frameResizeByDelta(ui::View& v, ui::Size d) { apply(v, F::resizeByDelta, d); }
void frameResizeByWidthDelta(ui::View& v, double dw, double dh) {
    apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double, double)>(F::resizeByWidthDelta), dw, dh);
}
void frameResizeByWidthDelta(ui::View& v, double dw) {
    apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double)>(F::resizeByWidthDelta), dw);
}
void frameResizeByHeightDelta(ui::View& v, double dh) { apply(v, F::resizeByHeightDelta, dh); }
void frameMoveToPosition(ui::View& v, ui::Point p) { apply(v, F::moveToPosition, p); }
void frameMoveToX(ui::View& v, double x, double y) {
    apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double, double)>(F::moveToX), x, y);
}
void frameMoveToX(ui::View& v, double x) { apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double)>(F::moveToX), x); }
void frameMoveToY(ui::View& v, double y) { apply(v, F::moveToY, y); }
void frameMoveByDelta(ui::View& v, ui::Point d) { apply(v, F::moveByDelta, d); }
void frameMoveByXDelta(ui::View& v, double dx, double dy) {
    apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double, double)>(F::moveByXDelta), dx, dy);
}
void frameMoveByXDelta(ui::View& v, double dx) {
    apply(v, static_cast<ui::Rect (*)(const ui::Rect&, double)>(F::moveByXDelta), dx);
}
void frameMoveByYDelta(ui::View& v, double dy) { apply(v, F::moveByYDelta, dy); }
void frameCenterInFrame(ui::View& v, const ui::Rect& r) { apply(v, F::centerInFrame, r); }
void frameCenterHorizontallyInFrame(ui::View& v, const ui::Rect& r) { apply(v, F::centerHorizontallyInFrame, r); }
void frameCenterVerticallyInFrame(ui::View& v, const ui::Rect& r) { apply(v, F::centerVerticallyInFrame, r); }
void frameCenterInParent(ui::View& v) { frameCenterInFrame(v, parentFrame(v)); }
void frameCenterHorizontallyInParent(ui::View& v) { frameCenterHorizontallyInFrame(v, parentFrame(v)); }
void frameCenterVerticallyInParent(ui::View& v) { frameCenterVerticallyInFrame(v, parentFrame(v)); }
// fixFrame takes nothing beyond the frame, so apply gets an empty argument pack.
void frameFix(ui::View& v) { apply(v, F::fixFrame); }

void framePrintWithLabel(const ui::View& v, const std::optional<std::string>& label, sdk::Log& log) {
    F::printFrame(v.frame(), label, log);
}

void framePrint(const ui::View& v, sdk::Log& log) { F::printFrame(v.frame(), log); }

}  // namespace QXCategories
