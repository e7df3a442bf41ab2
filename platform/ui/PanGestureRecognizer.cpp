/*
 * Tracks a pan. Touch locations are kept in window coordinates, translation is measured from
 * base_, and velocity comes from samples kept over about the last 100 ms. touchesMoved begins the
 * gesture only after the finger has moved more than kHysteresis from its start. Ending or
 * cancelling finishes a gesture that has begun and fails one that has not. toView and fromView
 * convert between the window and a given view, and return the point unchanged when either is
 * missing.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/Window.h"

namespace ui {

namespace {
// A sample whose time is more than this before the newest one is dropped, and a release that comes
// more than this after the last sample clears them all.
constexpr ns::Nanos kVelocityWindow = ns::millis(100);
}

Point PanGestureRecognizer::toView(Point p, const View* view) const {
    auto v = this->view();
    auto window = v ? v->window() : nullptr;
    if (!window || !view) return p;
    return window->convertPointToView(p, view);
}

Point PanGestureRecognizer::fromView(Point p, const View* view) const {
    auto v = this->view();
    auto window = v ? v->window() : nullptr;
    if (!window || !view) return p;
    return window->convertPointFromView(p, view);
}

Point PanGestureRecognizer::translationInView(const View* view) const {
    const Point a = toView(base_, view), b = toView(current_, view);
    return {b.x - a.x, b.y - a.y};
}

void PanGestureRecognizer::setTranslation(Point t, const View* view) {
    const Point now = toView(current_, view);
    // Moves the base so the translation now equals t: base = current - t in the view's
    // coordinates, converted back to the window. With current at (100, 50) and t = (0, 0), the
    // base becomes (100, 50).
    base_ = fromView({now.x - t.x, now.y - t.y}, view);
}

Point PanGestureRecognizer::velocityInView(const View* view) const {
    // Fewer than two samples, or no time between the first and last, gives zero velocity.
    if (samples_.size() < 2) return {};
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    const double dt = ns::toSeconds(last.time - first.time);
    if (dt <= 0) return {};
    const Point a = toView(first.location, view), b = toView(last.location, view);
    // The average velocity between the oldest and the newest sample kept.
    return {(b.x - a.x) / dt, (b.y - a.y) / dt};
}

void PanGestureRecognizer::addSample(const Touch& touch) {
    // Trims from the front while the samples span more than the window, but always keeps at least
    // two, so a slow drag still has a velocity.
    samples_.push_back({touch.timestamp(), touch.locationInWindow()});
    while (samples_.size() > 2 && samples_.back().time - samples_.front().time > kVelocityWindow) samples_.pop_front();
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    // Touches that arrive after the gesture has been recognised or has failed are ignored; only
    // the last touch in the set is tracked.
    if (state() != GestureState::Possible) return;
    start_ = current_ = base_ = touches.back()->locationInWindow();
    samples_.clear();
    addSample(*touches.back());
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    current_ = touches.back()->locationInWindow();
    addSample(*touches.back());
    if (state() == GestureState::Possible) {
        // Movement that stays within kHysteresis of the start leaves the state Possible.
        if (std::hypot(current_.x - start_.x, current_.y - start_.y) <= kHysteresis) return;
        // The base is reset to the point where the gesture begins, so the first translation
        // reported is zero, not the distance already moved.
        base_ = current_;
        setState(GestureState::Began);
    } else {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    current_ = touches.back()->locationInWindow();
    const bool began = state() == GestureState::Began || state() == GestureState::Changed;
    // A release that comes long after the last move means the finger had stopped.
    if (!samples_.empty() && touches.back()->timestamp() - samples_.back().time > kVelocityWindow) samples_.clear();
    // Only a gesture that had begun ends; a touch that never passed the hysteresis fails.
    setState(began ? GestureState::Ended : GestureState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    const bool began = state() == GestureState::Began || state() == GestureState::Changed;
    setState(began ? GestureState::Cancelled : GestureState::Failed);
}

// Does nothing; touchesBegan sets the positions and samples afresh.
void PanGestureRecognizer::reset() {}

}  // namespace ui
