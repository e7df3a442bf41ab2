/*
 * Builds a range from start and end seconds at microsecond resolution; an end before the start
 * gives a negative duration.
 */
#include "platform/av/TimeRange.h"

namespace av {

TimeRange TimeRange::fromSeconds(double start_s, double end_s) {
    constexpr std::int32_t kTimescale = 1'000'000;
    const Time start = Time::makeWithSeconds(start_s, kTimescale);
    return {start, Time::makeWithSeconds(end_s, kTimescale) - start};
}

}  // namespace av
