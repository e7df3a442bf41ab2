/*
 * Finds the wall-clock instant the kernel booted. It subtracts the time since boot from the wall
 * clock, keeping the tightest of four readings that bracket the boot clock with two wall-clock
 * readings. When the clocks cannot be read, it falls back to the whole seconds in /proc/stat. A
 * query set for testing replaces the kernel path; it lives in a function-local static guarded by
 * its own mutex.
 */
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

std::optional<std::int64_t> readSystemClock(BootClock::ClockKind clock) {
    timespec ts {};
    if (clock_gettime(clock == BootClock::ClockKind::Wall ? CLOCK_REALTIME : CLOCK_BOOTTIME, &ts) != 0)
        return std::nullopt;
    // Seconds and nanoseconds are combined into one nanosecond count.
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// /proc/stat gives whole seconds only; it serves when the clocks cannot be read.
std::optional<BootClock::TimeValue> procStatBootTime() {
    std::ifstream in("/proc/stat");
    std::string word;
    // The file is scanned word by word until the btime label, whose next word is the boot time.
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

std::optional<BootClock::TimeValue> BootClock::bootTimeFromClocks(const ClockReading& read) {
    constexpr int kAttempts = 4;
    std::optional<std::int64_t> bestGap, bootNanos;
    for (int i = 0; i < kAttempts; ++i) {
        const auto before = read(ClockKind::Wall);
        const auto sinceBoot = read(ClockKind::SinceBoot);
        const auto after = read(ClockKind::Wall);
        if (!before || !sinceBoot || !after) return std::nullopt;
        // A wall clock set back between the readings says nothing about the boot instant.
        const std::int64_t gap = *after - *before;
        // A pair no tighter than the best one kept is skipped.
        if (gap < 0 || (bestGap && gap >= *bestGap)) continue;
        bestGap = gap;
        // The midpoint of the wall readings stands for the boot-clock reading. Before 1000, after
        // 1010 and since boot 400 give 605.
        bootNanos = *before + gap / 2 - *sinceBoot;
    }
    if (!bootNanos || *bootNanos <= 0) return std::nullopt;
    // Precision is dropped to microseconds. bootNanos is positive here, so the split into seconds
    // and microseconds does not go negative.
    const std::int64_t micros = *bootNanos / 1000;
    return TimeValue{micros / 1'000'000, static_cast<std::int32_t>(micros % 1'000'000)};
}

std::optional<BootClock::TimeValue> BootClock::kernelBootTime() {
    if (auto boot = bootTimeFromClocks(readSystemClock)) return boot;
    return procStatBootTime();
}

std::optional<BootClock::TimeValue> BootClock::bootTime() {
    Query q;
    {
        std::lock_guard lock(queryMutex());
        q = query();
    }
    // The query is copied under the lock and called outside it, so a slow query does not block
    // setQueryForTesting.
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
