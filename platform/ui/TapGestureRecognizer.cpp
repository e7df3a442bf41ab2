/*
 * Counts taps toward numberOfTapsRequired. Each press is checked in window coordinates against its
 * own start and against the first tap of the gesture, and each lift of the last finger adds one
 * tap. Reaching the count ends the gesture; before that, a one-shot timer on the main run loop
 * fails it unless the next press comes first and cancels the timer. reset clears the count and the
 * timer between gestures.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"

namespace ui {

namespace {
double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

TapGestureRecognizer::~TapGestureRecognizer() { cancelTimer(); }

void TapGestureRecognizer::cancelTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    cancelTimer();
    pressStart_ = touches.back()->locationInWindow();
    if (taps_ == 0) {
        firstTap_ = pressStart_;
    } else if (distance(firstTap_, pressStart_) > kAllowableTapDistance) {
        setState(GestureState::Failed);
    }
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (distance(pressStart_, touches.back()->locationInWindow()) > kAllowableMovement) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (activeTouches().size() > 1) return;  // waits for the last finger
    if (++taps_ >= tapsRequired_) {
        setState(GestureState::Ended);
        return;
    }
    // The timer holds the recognizer only weakly, and the destructor invalidates it.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    timer_ = ns::RunLoop::main().scheduleTimer(
        interval_, false,
        [weak](ns::Timer&) {
            if (auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock())) {
                self->timer_.reset();
                self->setState(GestureState::Failed);
            }
        },
        ns::RunLoopMode::Common);
}

void TapGestureRecognizer::reset() {
    cancelTimer();
    taps_ = 0;
}

}  // namespace ui
