#pragma once

#include "platform/foundation/Clock.h"

namespace render {

// Decides how long the window's loop may sleep: until the next display refresh while an
// animation runs, until the refresh that can show a video's next picture, and otherwise until the
// earliest deadline the run loop has, never busy-waiting. Pure logic on given times, so it is
// tested without a window.
class FramePacer {
public:
    explicit FramePacer(double refreshRateHz = 60, ns::Nanos maxIdleSleep = ns::kNanosPerSecond);

    ns::Nanos frameInterval() const { return frameInterval_; }

    // now and lastFrame on the run loop's clock; nextDeadline as RunLoop::nextDeadline()
    // answers it (-1 for none); nextPicture when a video on screen has a newer picture due (-1
    // for none). Never negative.
    ns::Nanos sleepFor(ns::Nanos now, ns::Nanos lastFrame, bool animating, ns::Nanos nextDeadline,
                       ns::Nanos nextPicture = -1) const;

private:
    ns::Nanos frameInterval_;
    ns::Nanos maxIdleSleep_;
};

}  // namespace render
