#pragma once

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

// Recognizes a number of taps in a row. After a tap that is not yet the last one, the next
// tap must begin within the multiple-tap interval (on the run loop's clock) or the recognizer
// fails, which is what lets a single tap that waits for a double tap go ahead.
class TapGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<TapGestureRecognizer> create() { return std::make_shared<TapGestureRecognizer>(); }
    ~TapGestureRecognizer() override;

    int numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(int n) { tapsRequired_ = n < 1 ? 1 : n; }
    ns::Nanos multipleTapInterval() const { return interval_; }
    void setMultipleTapInterval(ns::Nanos interval) { interval_ = interval; }

    // A finger that moves further than this during a tap is no tap.
    static constexpr double kAllowableMovement = 10;
    // Taps of one gesture lie within this distance of the first.
    static constexpr double kAllowableTapDistance = 45;

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    void cancelTimer();

    int tapsRequired_ = 1;
    ns::Nanos interval_ = ns::millis(350);
    int taps_ = 0;
    Point firstTap_;     // window coordinates
    Point pressStart_;   // window coordinates
    std::shared_ptr<ns::Timer> timer_;
};

}  // namespace ui
