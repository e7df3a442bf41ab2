/*
 * Implements the rational media time: constructors that reject a timescale of zero or less,
 * conversion to seconds and to saturating nanoseconds, exact addition and subtraction, and the
 * ordering. Addition and subtraction share one helper. It settles the special times first, then
 * brings both numbers to their common timescale in 128-bit arithmetic and turns a result beyond 64
 * bits into an infinity. Comparison ranks the kind of time before it cross-multiplies the numbers.
 */
#include "platform/av/Time.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace av {

namespace {

// 128 bits hold the product of any 64-bit value and any 32-bit timescale, so the range checks run
// on exact results.
__extension__ typedef __int128 Wide;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Rank of the kind of time, for ordering: invalid, -inf, number, +inf, indefinite.
int rank(const Time& t) {
    if (!t.isValid()) return 0;
    if (t.isNegativeInfinity()) return 1;
    if (t.isPositiveInfinity()) return 3;
    if (t.isIndefinite()) return 4;
    return 2;
}

// The numeric result in the given timescale, or the infinity it overflows to.
Time fromWide(Wide value, std::int32_t timescale) {
    if (value > kMax) return Time::positiveInfinity();
    if (value < kMin) return Time::negativeInfinity();
    return Time::make(static_cast<std::int64_t>(value), timescale);
}

// sign is 1 for + and -1 for -. For subtraction b's infinities trade places, so +inf minus -inf
// gives +inf while +inf minus +inf gives the invalid time.
Time combine(const Time& a, const Time& b, int sign) {
    if (!a.isValid() || !b.isValid()) return Time::invalid();
    if (a.isIndefinite() || b.isIndefinite()) return Time::indefinite();
    if (!a.isNumeric() || !b.isNumeric()) {
        const bool aPos = a.isPositiveInfinity(), aNeg = a.isNegativeInfinity();
        bool bPos = b.isPositiveInfinity(), bNeg = b.isNegativeInfinity();
        if (sign < 0) std::swap(bPos, bNeg);
        if ((aPos && bNeg) || (aNeg && bPos)) return Time::invalid();
        return (aPos || bPos) ? Time::positiveInfinity() : Time::negativeInfinity();
    }
    // Example: 1/600 plus 1/44100 has lcm 88200, so the values scale by 147 and 2 and the sum is
    // 149/88200.
    const std::int64_t lcm = std::lcm<std::int64_t>(a.timescale(), b.timescale());
    if (lcm > std::numeric_limits<std::int32_t>::max()) {
        // Too fine a common timescale: fall back to nanoseconds.
        return fromWide(static_cast<Wide>(a.nanos()) + sign * static_cast<Wide>(b.nanos()),
                        1'000'000'000);
    }
    const Wide va = static_cast<Wide>(a.value()) * (lcm / a.timescale());
    const Wide vb = static_cast<Wide>(b.value()) * (lcm / b.timescale());
    return fromWide(va + sign * vb, static_cast<std::int32_t>(lcm));
}

}  // namespace

Time Time::make(std::int64_t value, std::int32_t timescale) {
    if (timescale <= 0) return invalid();
    return Time(value, timescale, kValid);
}

Time Time::makeWithSeconds(double seconds, std::int32_t preferredTimescale) {
    if (std::isnan(seconds) || preferredTimescale <= 0) return invalid();
    if (std::isinf(seconds)) return seconds > 0 ? positiveInfinity() : negativeInfinity();
    // Example: 1/3 s at timescale 600 is 200 ticks.
    const double ticks = std::round(seconds * preferredTimescale);
    // This bound lies just below the 64-bit maximum, so the cast below stays in range.
    if (ticks >= 9.2e18) return positiveInfinity();
    if (ticks <= -9.2e18) return negativeInfinity();
    return make(static_cast<std::int64_t>(ticks), preferredTimescale);
}

Time Time::fromNanos(ns::Nanos nanos) { return make(nanos, 1'000'000'000); }
// The special times carry timescale 0, which make never produces because it rejects it.
Time Time::indefinite() { return Time(0, 0, kValid | kIndefinite); }
Time Time::positiveInfinity() { return Time(0, 0, kValid | kPositiveInfinity); }
Time Time::negativeInfinity() { return Time(0, 0, kValid | kNegativeInfinity); }

bool Time::isNumeric() const {
    return isValid() && (flags_ & (kIndefinite | kPositiveInfinity | kNegativeInfinity)) == 0;
}

double Time::seconds() const {
    if (!isValid() || isIndefinite()) return std::numeric_limits<double>::quiet_NaN();
    if (isPositiveInfinity()) return std::numeric_limits<double>::infinity();
    if (isNegativeInfinity()) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(value_) / timescale_;
}

ns::Nanos Time::nanos() const {
    if (!isNumeric()) return 0;
    // Multiplying before dividing keeps the fraction of a second, and the division truncates
    // toward zero: 1/3 at timescale 3 gives 333333333 ns.
    const Wide n = static_cast<Wide>(value_) * 1'000'000'000 / timescale_;
    if (n > kMax) return kMax;
    if (n < kMin) return kMin;
    return static_cast<ns::Nanos>(n);
}

Time operator+(const Time& a, const Time& b) { return combine(a, b, 1); }
Time operator-(const Time& a, const Time& b) { return combine(a, b, -1); }

std::strong_ordering operator<=>(const Time& a, const Time& b) {
    const int ra = rank(a), rb = rank(b);
    // Different kinds, or two non-numeric times of one kind, compare by rank alone, so two +inf
    // times are equal and so are two invalid ones.
    if (ra != rb || ra != 2) return ra <=> rb;
    // Cross-multiplying ignores the timescales: 1/2 and 3/6 give 6 and 6, so they are equal.
    return static_cast<Wide>(a.value()) * b.timescale() <=> static_cast<Wide>(b.value()) * a.timescale();
}

}  // namespace av
