#include "platform/render/FramePacer.h"

#include <algorithm>
#include <cmath>

namespace render {

FramePacer::FramePacer(double refreshRateHz, ns::Nanos maxIdleSleep)
    // A display that reports no usable rate is paced at 60 Hz.
    : frameInterval_(refreshRateHz >= 1 && std::isfinite(refreshRateHz) && refreshRateHz <= 1000
                         ? ns::seconds(1.0 / refreshRateHz)
                         : ns::seconds(1.0 / 60)),
      maxIdleSleep_(std::max<ns::Nanos>(maxIdleSleep, 0)) {}

ns::Nanos FramePacer::sleepFor(ns::Nanos now, ns::Nanos lastFrame, bool animating, ns::Nanos nextDeadline,
                               ns::Nanos nextPicture) const {
    ns::Nanos sleep = maxIdleSleep_;
    if (animating) sleep = std::min(sleep, lastFrame + frameInterval_ - now);
    if (nextPicture >= 0) {
        // A picture shows at the first refresh after it is due. One due by now that this turn
        // did not draw (its time was not known) is looked for again a refresh later.
        ns::Nanos wake = std::max(nextPicture, lastFrame + frameInterval_);
        if (wake <= now) wake = now + frameInterval_;
        sleep = std::min(sleep, wake - now);
    }
    if (nextDeadline >= 0) sleep = std::min(sleep, nextDeadline - now);
    return std::max<ns::Nanos>(sleep, 0);
}

}  // namespace render
