/*
 * Turns the shared spinner picture one spoke at a time with a repeating main-run-loop timer that
 * startAnimating creates and stopAnimating or the destructor invalidates. isAnimating is true
 * exactly while timer_ is held.
 */
#include "platform/sdk/refresh/RefreshSpinner.h"

#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/refresh/RefreshImages.h"

namespace sdk {

std::shared_ptr<RefreshSpinner> RefreshSpinner::create() { return std::make_shared<RefreshSpinner>(); }

RefreshSpinner::RefreshSpinner() {
    // Its picture comes with its first turn: hidden until then, it shows nothing of it.
    setBounds({0, 0, kRefreshSpinnerSize, kRefreshSpinnerSize});
    setHidden(true);
    setUserInteractionEnabled(false);
}

RefreshSpinner::~RefreshSpinner() {
    // Invalidating stops the run loop from calling the timer's block once the view is gone.
    if (timer_) timer_->invalidate();
}

void RefreshSpinner::startAnimating() {
    if (!image()) setImage(refreshSpinnerImage());
    setHidden(false);
    if (timer_) return;
    // The timer's block holds only a weak pointer, so the timer never keeps the spinner alive.
    std::weak_ptr<View> weak = weak_from_this();
    timer_ = ns::RunLoop::main().scheduleTimer(
        kStep, true,
        [weak](ns::Timer&) {
            if (auto self = std::static_pointer_cast<RefreshSpinner>(weak.lock())) self->step();
        },
        ns::RunLoopMode::Common);
}

void RefreshSpinner::stopAnimating() {
    if (timer_) timer_->invalidate();
    timer_.reset();
    spoke_ = 0;
    // The rotation goes back to none, so the next start begins with the brightest spoke at twelve
    // o'clock.
    View::performWithoutAnimation([&] { setTransform(ui::AffineTransform::identity()); });
    setHidden(true);
}

void RefreshSpinner::step() {
    // The count wraps from 11 back to 0; at 3 the angle is pi/2.
    spoke_ = (spoke_ + 1) % kSpokes;
    View::performWithoutAnimation(
        [&] { setTransform(ui::AffineTransform::makeRotation(2 * std::numbers::pi * spoke_ / kSpokes)); });
}

}  // namespace sdk
