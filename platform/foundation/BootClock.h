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
};

}  // namespace ns
