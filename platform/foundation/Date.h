#pragma once

#include <compare>

namespace ns {

// A point in wall-clock time: seconds since 1970-01-01 00:00:00 UTC. Intervals are measured on
// ns::Clock, never on dates.
class Date {
public:
    constexpr Date() = default;
    explicit constexpr Date(double secondsSince1970) : seconds_(secondsSince1970) {}

    // The current wall-clock time.
    static Date now();

    constexpr double timeIntervalSince1970() const { return seconds_; }

    constexpr auto operator<=>(const Date&) const = default;

private:
    double seconds_ = 0;
};

}  // namespace ns
