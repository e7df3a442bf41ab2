/*
 * Reads CLOCK_MONOTONIC and folds its seconds and nanoseconds into one Nanos count.
 */
#include "platform/foundation/Clock.h"

#include <time.h>

namespace ns {

Nanos MonotonicClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<Nanos>(ts.tv_sec) * kNanosPerSecond + ts.tv_nsec;
}

}  // namespace ns
