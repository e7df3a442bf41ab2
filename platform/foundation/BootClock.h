#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace ns {

// When the kernel booted, on the wall clock.
class BootClock {
public:
    struct TimeValue {
        std::int64_t seconds = 0;
        std::int32_t microseconds = 0;
    };
    using Query = std::function<std::optional<TimeValue>()>;

    // Nothing when the kernel does not say.
    static std::optional<TimeValue> bootTime();
    // The current wall-clock time with microseconds.
    static TimeValue now();

    // Replaces the kernel query, so tests can make it fail; an empty query restores the kernel.
    static void setQueryForTesting(Query query);
    static std::optional<TimeValue> kernelBootTime();

    // Nanoseconds on the wall clock or since boot; nothing when the clock cannot be read.
    enum class ClockKind { Wall, SinceBoot };
    using ClockReading = std::function<std::optional<std::int64_t>(ClockKind)>;
    // The boot instant as the wall clock minus the time since boot. The wall clock is read on
    // both sides of the boot clock, a few times, and the tightest pair is kept: a thread paused
    // between two readings would otherwise move the boot instant by the length of the pause.
    static std::optional<TimeValue> bootTimeFromClocks(const ClockReading& read);
};

}  // namespace ns
