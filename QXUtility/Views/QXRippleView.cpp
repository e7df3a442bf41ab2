/*
 * Drives QXRippleView's ring loop: start sets the flag and posts the first step to the main queue.
 * Each step adds one ring layer and schedules the next step after the interval's wait, for as long
 * as the atomic flag stays set. Each ring animates its scale and opacity on the main run loop's
 * clock and removes itself once the ring time is over.
 */
#include "QXUtility/Views/QXRippleView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ShapeLayer.h"

namespace {

// The fallback wait, one sixtieth of a second in nanoseconds.
constexpr ns::Nanos kOneFrame = ns::kNanosPerSecond / 60;
// Far beyond any useful interval, and still no overflow when added to the clock.
constexpr double kLongestWaitMicros = 1e15;

}  // namespace

// The corner radius is half the frame's height, so a square frame draws as a circle; rings grow to
// the frame's width until setRippleRadius changes it.
QXRippleView::QXRippleView(const ui::Rect& frame) : View(frame) {
    layer()->setCornerRadius(this->frame().height() * 0.5);
    layer()->setBorderWidth(0);
    layer()->setBorderColor(ui::Color::colorWithWhite(0.8, 0.9));
    rippleColor_ = ui::Color::colorWithWhite(0.8, 0.8);
    rippleRadius_ = static_cast<float>(frame.width());
    interval_ = 0.4f;
}

// An interval of 0.4 gives 400000 microseconds, that is 400000000 nanoseconds. Zero, negative and
// NaN intervals, and any below one microsecond, take one frame instead.
ns::Nanos QXRippleView::waitForInterval(float interval) {
    const float micros = interval * 1000000.0f;
    if (!(micros >= 1)) return kOneFrame;
    return static_cast<ns::Nanos>(std::trunc(std::min(static_cast<double>(micros), kLongestWaitMicros))) * 1000;
}

// Setting the flag before posting lets a stop that comes first keep the first ring from being
// drawn.
void QXRippleView::start() {
    setStarted(true);
    auto self = std::static_pointer_cast<QXRippleView>(shared_from_this());
    ns::dispatch::mainAsync([self] {
        if (self->started()) loopStep(self);
    });
}

// Captures the shared pointer, so the view outlives its owner until the flag is seen cleared.
void QXRippleView::loopStep(const std::shared_ptr<QXRippleView>& self) {
    self->rippleAmination();
    ns::dispatch::after(waitForInterval(self->interval()), [self] {
        if (self->started()) loopStep(self);
    });
}

// A 100 by 60 frame with rippleRadius 100 has a half side of 30, so rings grow to about 3.33 times
// the outline.
double QXRippleView::ringScale() const {
    const ui::Rect f = frame();
    const double halfSide = (f.width() < f.height() ? f.width() : f.height()) * 0.5;
    // A view without an area has no outline to grow from: the ring keeps its size.
    if (!(halfSide != 0) || !std::isfinite(halfSide)) return 1;
    return static_cast<float>(rippleRadius_ / halfSide);
}

void QXRippleView::rippleAmination() {
    const ui::Rect b = bounds();
    auto ring = ui::ShapeLayer::layer();
    // The path is centred on the layer's origin and the position is the bounds' centre, so scaling
    // grows the ring outward from the middle.
    ring->setPath(ui::RoundedRectPath{{-b.midX(), -b.midY(), b.width(), b.height()}, layer()->cornerRadius()});
    ring->setPosition({b.width() * 0.5, b.height() * 0.5});
    ring->setFillColor(ui::Color::clearColor());
    ring->setOpacity(0);
    ring->setStrokeColor(rippleColor_);
    ring->setLineWidth(0.4);
    layer()->addSublayer(ring);

    const double f = ringScale();
    const ns::Nanos now = ns::RunLoop::main().now();
    const ns::Nanos duration = ns::seconds(kRingSeconds);
    ring->addAnimation({"transform.scale", ui::AffineTransform::identity(), ui::AffineTransform::makeScale(f, f), now,
                        duration, ui::AnimationCurve::EaseOut, {}});
    ring->addAnimation({"opacity", 1.0, 0.0, now, duration, ui::AnimationCurve::EaseOut, {}});

    // A finished ring shows nothing at its opacity 0; taking it away keeps the layer tree small.
    std::weak_ptr<ui::ShapeLayer> weakRing = ring;
    // The ring is held weakly, so this timer never keeps a ring alive and does nothing when it is
    // already gone.
    ns::dispatch::after(duration, [weakRing] {
        if (auto r = weakRing.lock()) r->removeFromSuperlayer();
    });
}
