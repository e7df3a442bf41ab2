#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace testsupport {

// A fresh directory under the system's temporary directory, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Sets an environment variable for the scope and puts back what was there.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::optional<std::string>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Installs a fresh main run loop on a virtual clock for the scope; the previous main loop
// comes back afterwards.
class VirtualMainLoop {
public:
    VirtualMainLoop();
    ~VirtualMainLoop();
    ns::RunLoop& loop() { return *loop_; }
    ns::VirtualClock& clock() { return *clock_; }
    void advance(ns::Nanos d) { loop_->advance(d); }
    void drain() { loop_->advance(0); }
    // Waits in real time, bounded, for work handed back from other threads.
    bool runUntil(const std::function<bool()>& pred, ns::Nanos realTimeout = 10 * ns::kNanosPerSecond) {
        return loop_->runUntil(pred, realTimeout);
    }

private:
    std::shared_ptr<ns::VirtualClock> clock_;
    std::shared_ptr<ns::RunLoop> loop_;
    std::shared_ptr<ns::RunLoop> previous_;
};

// Installs a fresh main run loop on the monotonic clock for the scope, for integration tests
// whose work (decoding, network) runs in real time; waits are bounded.
class RealMainLoop {
public:
    RealMainLoop();
    ~RealMainLoop();
    ns::RunLoop& loop() { return *loop_; }
    bool runUntil(const std::function<bool()>& pred, ns::Nanos realTimeout = 20 * ns::kNanosPerSecond) {
        return loop_->runUntil(pred, realTimeout);
    }

private:
    std::shared_ptr<ns::RunLoop> loop_;
    std::shared_ptr<ns::RunLoop> previous_;
};

}  // namespace testsupport
