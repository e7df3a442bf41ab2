#include "platform/foundation/BootClock.h"

#include <fstream>
#include <mutex>
#include <string>
#include <sys/time.h>
#include <time.h>

namespace ns {

namespace {

std::mutex& queryMutex() {
    static std::mutex m;
    return m;
}

BootClock::Query& query() {
    static BootClock::Query q;
    return q;
}

std::int64_t toMicros(const timespec& ts) {
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

// /proc/stat gives whole seconds only; it serves when the clocks cannot be read.
std::optional<BootClock::TimeValue> procStatBootTime() {
    std::ifstream in("/proc/stat");
    std::string word;
    while (in >> word) {
        if (word == "btime") {
            std::int64_t seconds = 0;
            if (in >> seconds && seconds > 0) return BootClock::TimeValue{seconds, 0};
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<BootClock::TimeValue> BootClock::kernelBootTime() {
    // The boot instant is the wall clock minus the time since boot (suspend included).
    timespec real {}, boot {};
    if (clock_gettime(CLOCK_REALTIME, &real) != 0 || clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return procStatBootTime();
    std::int64_t micros = toMicros(real) - toMicros(boot);
    if (micros <= 0) return procStatBootTime();
    return TimeValue{micros / 1'000'000, static_cast<std::int32_t>(micros % 1'000'000)};
}

std::optional<BootClock::TimeValue> BootClock::bootTime() {
    Query q;
    {
        std::lock_guard lock(queryMutex());
        q = query();
    }
    return q ? q() : kernelBootTime();
}

BootClock::TimeValue BootClock::now() {
    timeval tv {};
    gettimeofday(&tv, nullptr);
    return TimeValue{tv.tv_sec, static_cast<std::int32_t>(tv.tv_usec)};
}

void BootClock::setQueryForTesting(Query q) {
    std::lock_guard lock(queryMutex());
    query() = std::move(q);
}

}  // namespace ns
