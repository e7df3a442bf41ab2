#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/foundation/BootClock.h"

using ns::BootClock;

namespace {

constexpr std::int64_t kBootNanos = 1'700'000'000'123'456'000;  // on the wall clock
constexpr std::int64_t kPause = 30'000'000;                      // a thread descheduled for 30 ms

// Clocks that tick 100 ns per reading; before the readings named in `pauses` the thread is
// paused for that long, and from the readings named in `wallSteps` on the wall clock is set.
struct ScriptedClocks {
    std::map<int, std::int64_t> pauses;
    std::map<int, std::int64_t> wallSteps;
    bool readable = true;

    std::int64_t sinceBoot = 5'000'000'000;
    std::int64_t wallOffset = kBootNanos;
    int reading = 0;

    std::optional<std::int64_t> read(BootClock::ClockKind kind) {
        if (!readable) return std::nullopt;
        if (auto p = pauses.find(reading); p != pauses.end()) sinceBoot += p->second;
        if (auto s = wallSteps.find(reading); s != wallSteps.end()) wallOffset += s->second;
        ++reading;
        sinceBoot += 100;
        return kind == BootClock::ClockKind::Wall ? wallOffset + sinceBoot : sinceBoot;
    }
};

}  // namespace

TEST(BootClock, bootInstantDoesNotMoveWhenTheThreadPausesBetweenReadings) {
    // Readings come in threes per attempt: wall, since boot, wall.
    struct Case {
        const char* name;
        std::map<int, std::int64_t> pauses, wallSteps;
        bool readable;
        std::optional<std::int64_t> expectedNanos;
    } cases[] = {
        {"noPause", {}, {}, true, kBootNanos},
        {"pauseBeforeTheBootClock", {{1, kPause}}, {}, true, kBootNanos},
        {"pauseAfterTheBootClock", {{2, kPause}}, {}, true, kBootNanos},
        {"pausesInAllButTheLastAttempt", {{1, kPause}, {4, kPause}, {7, kPause}}, {}, true, kBootNanos},
        {"pausesInEveryAttemptCostHalfThePause", {{1, kPause}, {4, kPause}, {7, kPause}, {10, kPause}}, {}, true,
         kBootNanos - kPause / 2},
        {"wallClockSetBackMidReading", {}, {{2, -1'000'000'000}}, true, kBootNanos - 1'000'000'000},
        {"unreadableClocks", {}, {}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        ScriptedClocks clocks{c.pauses, c.wallSteps, c.readable};
        const auto boot = BootClock::bootTimeFromClocks([&](BootClock::ClockKind k) { return clocks.read(k); });
        ASSERT_EQ(boot.has_value(), c.expectedNanos.has_value()) << c.name;
        if (!boot) continue;
        EXPECT_EQ(boot->seconds, *c.expectedNanos / 1'000'000'000) << c.name;
        EXPECT_EQ(boot->microseconds, *c.expectedNanos / 1000 % 1'000'000) << c.name;
    }
}
