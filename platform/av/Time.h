#pragma once

#include <compare>
#include <cstdint>

#include "platform/foundation/Clock.h"

namespace av {

// A media time as a rational number of seconds (value / timescale), with the special times the
// phone's media framework has: invalid, indefinite (a live stream's duration, a duration not
// known yet) and the two infinities.
class Time {
public:
    enum Flags : std::uint32_t {
        kValid = 1u << 0,
        kPositiveInfinity = 1u << 2,
        kNegativeInfinity = 1u << 3,
        kIndefinite = 1u << 4,
    };

    constexpr Time() = default;  // the invalid time

    static Time make(std::int64_t value, std::int32_t timescale);
    // The seconds rounded to the nearest tick of the timescale. NaN gives the invalid time, an
    // infinity or a value beyond the 64-bit range the matching infinite time.
    static Time makeWithSeconds(double seconds, std::int32_t preferredTimescale);
    static Time fromNanos(ns::Nanos nanos);
    static Time zero() { return make(0, 1); }
    static Time invalid() { return Time(); }
    static Time indefinite();
    static Time positiveInfinity();
    static Time negativeInfinity();

    std::int64_t value() const { return value_; }
    std::int32_t timescale() const { return timescale_; }
    std::uint32_t flags() const { return flags_; }
    bool isValid() const { return (flags_ & kValid) != 0; }
    bool isIndefinite() const { return isValid() && (flags_ & kIndefinite) != 0; }
    bool isPositiveInfinity() const { return isValid() && (flags_ & kPositiveInfinity) != 0; }
    bool isNegativeInfinity() const { return isValid() && (flags_ & kNegativeInfinity) != 0; }
    // Valid and a finite number of seconds.
    bool isNumeric() const;

    // NaN for an invalid or indefinite time, +-infinity for the infinite ones.
    double seconds() const;
    // Whole nanoseconds of a numeric time (saturating); 0 for any other.
    ns::Nanos nanos() const;

    // Numeric times add and subtract exactly in the finer timescale; anything else follows the
    // media framework: invalid wins, then indefinite, then the infinities.
    friend Time operator+(const Time& a, const Time& b);
    friend Time operator-(const Time& a, const Time& b);

    // Ordering as the media framework compares: invalid before everything, then -inf, the
    // numbers, +inf, indefinite. Equal means the same number, whatever the timescales.
    friend std::strong_ordering operator<=>(const Time& a, const Time& b);
    friend bool operator==(const Time& a, const Time& b) { return (a <=> b) == 0; }

private:
    constexpr Time(std::int64_t value, std::int32_t timescale, std::uint32_t flags)
        : value_(value), timescale_(timescale), flags_(flags) {}

    std::int64_t value_ = 0;
    std::int32_t timescale_ = 0;
    std::uint32_t flags_ = 0;
};

}  // namespace av
