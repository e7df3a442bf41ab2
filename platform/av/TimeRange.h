#pragma once

#include "platform/av/Time.h"

namespace av {

// A stretch of media time: a start and a duration.
struct TimeRange {
    Time start = Time::zero();
    Time duration = Time::zero();

    static TimeRange make(Time start, Time duration) { return {start, duration}; }
    static TimeRange fromSeconds(double start_s, double end_s);
    Time end() const { return start + duration; }
    bool containsTime(const Time& t) const { return t >= start && t < end(); }
    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

}  // namespace av
