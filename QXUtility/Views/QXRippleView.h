#pragma once

#include <atomic>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/ui/Color.h"
#include "platform/ui/View.h"

// While started, sends out a ring from its centre every interval: the outline of its own
// rounded shape, growing to rippleRadius and fading away over five seconds.
//
// The timing loop waits on the main run loop's clock, so rings keep time with everything
// else drawn and tests drive it on a virtual clock. The loop keeps the view alive while it
// runs; start and stop may be called from any thread.
class QXRippleView : public ui::View {
public:
    explicit QXRippleView(const ui::Rect& frame);
    static std::shared_ptr<QXRippleView> initWithFrame(const ui::Rect& frame) {
        return std::make_shared<QXRippleView>(frame);
    }

    bool started() const { return started_.load(); }
    void setStarted(bool started) { started_.store(started); }
    ui::Color rippleColor() const { return rippleColor_; }
    void setRippleColor(const ui::Color& color) { rippleColor_ = color; }
    float rippleRadius() const { return rippleRadius_; }
    void setRippleRadius(float radius) { rippleRadius_ = radius; }
    float interval() const { return interval_.load(); }
    void setInterval(float interval) { interval_.store(interval); }

    // Starts one more timing loop; each start runs a loop of its own.
    void start();
    // The loop ends at its next check, after its current wait.
    void stop() { setStarted(false); }
    // Adds one ring and starts its animation (main thread).
    void rippleAmination();

    static constexpr double kRingSeconds = 5.0;
    // The wait between rings for an interval, whole microseconds as the phone's sleep takes them.
    // An interval that gives no positive wait takes one frame, so the loop never spins.
    static ns::Nanos waitForInterval(float interval);
    // How far a ring grows relative to the view's outline.
    double ringScale() const;

private:
    static void loopStep(const std::shared_ptr<QXRippleView>& self);

    std::atomic<bool> started_ = false;
    ui::Color rippleColor_;
    float rippleRadius_ = 0;
    std::atomic<float> interval_ = 0.4f;
};
