/*
 * Scrolls by moving the bounds origin. The pan recognizer is added once the view is shared-owned
 * and drives handlePan. handlePan follows the finger with rubber banding past the limits, and on
 * release either settles back inside or starts a deceleration. A timer steps the deceleration 60
 * times a second in common mode, each step computed from the time since the release. Every offset
 * change goes through setContentOffset, which calls didScroll and then the delegate.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace ui {

namespace {
constexpr double kBounceBackSeconds = 0.3;
// The speed after t seconds is v times e^(-k t), the same as 0.998 raised to the elapsed
// milliseconds.
const double kDecayPerSecond = -std::log(ScrollView::kDecelerationRate) * 1000;  // about 2 per second
}  // namespace

ScrollView::ScrollView(const Rect& frame) : View(frame) { setClipsToBounds(true); }

// Stops the run loop from firing the deceleration timer for a view that is being destroyed.
ScrollView::~ScrollView() {
    if (decelTimer_) decelTimer_->invalidate();
}

void ScrollView::didMoveToSuperview() { installPan(); }

std::shared_ptr<PanGestureRecognizer> ScrollView::panGestureRecognizer() {
    installPan();
    return pan_;
}

void ScrollView::installPan() {
    // Needs shared ownership for the weak pointer, so nothing can be added from the constructor;
    // pan_ makes repeat calls do nothing.
    if (pan_ || weak_from_this().expired()) return;
    pan_ = PanGestureRecognizer::create();
    std::weak_ptr<View> weak = weak_from_this();
    pan_->addTarget(this, "handlePan", [weak](GestureRecognizer& r) {
        if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->handlePan(static_cast<PanGestureRecognizer&>(r));
    });
    // A setScrollEnabled(false) made before installation still takes effect.
    pan_->setEnabled(scrollEnabled_);
    addGestureRecognizer(pan_);
}

void ScrollView::setScrollEnabled(bool enabled) {
    scrollEnabled_ = enabled;
    if (pan_) pan_->setEnabled(enabled);
}

void ScrollView::setContentOffset(Point offset) {
    if (offset == contentOffset()) return;
    Rect b = bounds();
    b.origin = offset;
    setBounds(b);
    // Holds the view alive in case didScroll or the delegate releases its last owner.
    auto keep = shared_from_this();
    didScroll();
    if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
    // Ends a deceleration without telling the delegate, so its timer cannot overwrite the new
    // offset.
    stopDeceleration(false);
    if (!animated) {
        setContentOffset(offset);
        return;
    }
    animateWithDuration(kBounceBackSeconds, [&] { setContentOffset(offset); });
}

Point ScrollView::minimumContentOffset() const { return {-contentInset_.left, -contentInset_.top}; }

// Content 1000 high in a 568-high view with no insets gives a maximum y of 432. Content shorter
// than the view gives the maximum equal to the minimum.
Point ScrollView::maximumContentOffset() const {
    const Point min = minimumContentOffset();
    const Size view = bounds().size;
    return {std::max(min.x, contentSize_.width + contentInset_.right - view.width),
            std::max(min.y, contentSize_.height + contentInset_.bottom - view.height)};
}

bool ScrollView::scrollsHorizontally() const { return maximumContentOffset().x > minimumContentOffset().x; }

bool ScrollView::scrollsVertically() const {
    // alwaysBounceVertical lets a drag move content that fits; on release, settle brings it back
    // to the minimum.
    return alwaysBounceVertical_ || maximumContentOffset().y > minimumContentOffset().y;
}

Point ScrollView::clampOffset(Point p) const {
    const Point min = minimumContentOffset(), max = maximumContentOffset();
    return {std::clamp(p.x, min.x, max.x), std::clamp(p.y, min.y, max.y)};
}

// Past the limits the content follows the finger at half speed.
Point ScrollView::rubberBand(Point p) const {
    const Point c = clampOffset(p);
    if (!bounces_) return c;
    // With a minimum y of 0, a wanted y of -40 becomes -20.
    return {c.x + (p.x - c.x) * 0.5, c.y + (p.y - c.y) * 0.5};
}

void ScrollView::scrollByWheel(double dx, double dy) {
    const Point o = contentOffset();
    setContentOffset(clampOffset({o.x + dx, o.y + dy}));
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
    auto keep = shared_from_this();
    auto& loop = ns::RunLoop::main();
    switch (pan.state()) {
        case GestureState::Began:
            // A drag catches a running deceleration silently. Falling through to Changed then
            // applies the first translation at once.
            stopDeceleration(false);
            dragging_ = true;
            loop.setMode(ns::RunLoopMode::Tracking);
            dragStartOffset_ = contentOffset();
            if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
            [[fallthrough]];
        case GestureState::Changed: {
            // The translation is a difference of two points in our own coordinates, so the
            // offset we change does not enter it.
            const Point t = pan.translationInView(this);
            // An axis that cannot scroll keeps its start offset. A finger moving down (positive
            // t.y) lowers the offset.
            Point next{dragStartOffset_.x - (scrollsHorizontally() ? t.x : 0),
                       dragStartOffset_.y - (scrollsVertically() ? t.y : 0)};
            setContentOffset(rubberBand(next));
            break;
        }
        case GestureState::Ended:
        case GestureState::Cancelled: {
            Point v = pan.state() == GestureState::Ended ? pan.velocityInView(this) : Point{};
            if (!scrollsHorizontally()) v.x = 0;
            if (!scrollsVertically()) v.y = 0;
            dragging_ = false;
            // A flick needs a speed of at least 50 (30 and 40 give exactly 50) and an offset
            // within the limits. A cancel has zero speed, so it always settles.
            const bool flick = std::hypot(v.x, v.y) >= kMinimumFlickSpeed && clampOffset(contentOffset()) == contentOffset();
            if (auto d = delegate()) d->scrollViewDidEndDragging(*this, flick);
            if (flick) {
                // Negated because the offset moves against the finger. Tracking mode stays on
                // until stopDeceleration.
                startDeceleration({-v.x, -v.y});
            } else {
                settle();
                loop.setMode(ns::RunLoopMode::Default);
            }
            break;
        }
        default: break;
    }
}

void ScrollView::settle() {
    const Point target = clampOffset(contentOffset());
    // Only an offset outside the limits animates back.
    if (target != contentOffset()) animateWithDuration(kBounceBackSeconds, [&] { setContentOffset(target); });
}

// The offset during deceleration is a pure function of the time since the release:
// start + v (1 - e^(-k t)) / k, clamped to the limits.
void ScrollView::startDeceleration(Point velocity) {
    decelerating_ = true;
    decelStartOffset_ = contentOffset();
    decelVelocity_ = velocity;
    auto& loop = ns::RunLoop::main();
    decelStart_ = loop.now();
    std::weak_ptr<View> weak = weak_from_this();
    // Common mode lets the timer fire while the loop is in tracking mode.
    decelTimer_ = loop.scheduleTimer(
        kFrameInterval, true,
        [weak](ns::Timer&) {
            if (auto self = std::static_pointer_cast<ScrollView>(weak.lock())) self->stepDeceleration();
        },
        ns::RunLoopMode::Common);
}

void ScrollView::stepDeceleration() {
    const double t = ns::toSeconds(ns::RunLoop::main().now() - decelStart_);
    // With k about 2 and t = 0.5, travel is about 0.316, so a speed of 1000 points per second has
    // moved about 316 points. Travel tends to v / k, about 500.
    const double travel = (1 - std::exp(-kDecayPerSecond * t)) / kDecayPerSecond;
    const Point want{decelStartOffset_.x + decelVelocity_.x * travel, decelStartOffset_.y + decelVelocity_.y * travel};
    const Point next = clampOffset(want);
    const double speed = std::hypot(decelVelocity_.x, decelVelocity_.y) * std::exp(-kDecayPerSecond * t);
    setContentOffset(next);
    // Stops at a limit, or once the speed drops under 10 points per second, about 2.3 s after a
    // release at 1000.
    if (next != want || speed < 10) stopDeceleration(true);
}

void ScrollView::stopDeceleration(bool notify) {
    // Does nothing when not decelerating, so the calls at drag start and in setContentOffset need
    // no check.
    if (!decelerating_) return;
    decelerating_ = false;
    if (decelTimer_) decelTimer_->invalidate();
    decelTimer_.reset();
    // A drag in progress keeps tracking mode.
    if (!dragging_) ns::RunLoop::main().setMode(ns::RunLoopMode::Default);
    if (notify) {
        if (auto d = delegate()) d->scrollViewDidEndDecelerating(*this);
    }
}

}  // namespace ui
