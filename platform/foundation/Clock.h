#pragma once

#include <atomic>
#include <cstdint>

namespace ns {

// All intervals in the system are integer nanoseconds on one clock. The app runs on the
// monotonic clock; unit tests install a virtual clock and advance it by hand.
using Nanos = std::int64_t;

constexpr Nanos kNanosPerSecond = 1'000'000'000;
constexpr Nanos seconds(double s) { return static_cast<Nanos>(s * 1e9 + (s >= 0 ? 0.5 : -0.5)); }
constexpr Nanos millis(std::int64_t ms) { return ms * 1'000'000; }
constexpr double toSeconds(Nanos ns) { return static_cast<double>(ns) / 1e9; }

class Clock {
public:
    virtual ~Clock() = default;
    virtual Nanos now() const = 0;
    // A virtual clock never moves on its own, so a loop waiting on it must not sleep for it.
    virtual bool isVirtual() const { return false; }
};

class MonotonicClock final : public Clock {
public:
    Nanos now() const override;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(Nanos start = 0) : now_(start) {}
    Nanos now() const override { return now_.load(); }
    bool isVirtual() const override { return true; }
    void set(Nanos t) { now_.store(t); }
    void advance(Nanos d) { now_.fetch_add(d); }

private:
    std::atomic<Nanos> now_;
};

}  // namespace ns
