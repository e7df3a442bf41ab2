#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"

namespace testsupport {

// The file address of a path.
inline ns::URL fileURL(const std::filesystem::path& path) { return ns::URL::fileURLWithPath(path.string()); }

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// How many turns a test that forks at every turn takes in this build: under the sanitizers a
// fork and a process's end cost tens of milliseconds each, so there it takes a share of them.
inline int turnsForThisBuild(int turns, int shareUnderSanitizers = 4) {
    return kUnderSanitizers ? std::max(1, turns / shareUnderSanitizers) : turns;
}

// A fresh directory under the system's temporary directory, removed with its contents once the
// work queued on the global queues so far has ended (bounded).
class TempDir {
public:
    // In memory: on /dev/shm where it exists, for tests that kill processes. A killed process
    // loses nothing that the page cache holds, so flushes to a disk would only cost time there.
    enum class Medium { Disk, Memory };
    explicit TempDir(Medium medium = Medium::Disk);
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

// Catches what the process writes to standard error, the console, for the scope; child
// processes forked inside it write there too.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    std::string text() const;
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    TempDir dir_;
    int saved_ = -1;
};

// A forked child of the test process that reports numbers back through a pipe, one per call of
// its report function, for tests of what happens when another process writes or dies. The child
// never returns into the test: it leaves with _exit when its body ends.
class ChildProcess {
public:
    using Report = std::function<void(long)>;
    // The child waits until the parent calls release(), so that several children can start at once.
    static std::unique_ptr<ChildProcess> start(const std::function<void(const Report&)>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void release();
    // The next reported number; nothing once the child has ended and everything it sent is read.
    std::optional<long> next();
    // The mean time between two reports so far (zero before the second): how long one step of
    // the child's work takes on this machine, under these sanitizers.
    std::chrono::microseconds typicalStep() const;
    // SIGKILL, then waits for the end. A delay puts the kill at a chosen point of whatever the
    // child is doing, not after a condition: nothing is waited for.
    void kill(std::chrono::microseconds after = std::chrono::microseconds(0));
    // Waits for the end: the exit code, or -1 when the child died by a signal.
    int wait();

private:
    ChildProcess() = default;
    int pid_ = -1;
    int reports_ = -1;
    std::optional<std::chrono::steady_clock::time_point> lastReport_;
    std::chrono::microseconds gaps_{0};
    int gapCount_ = 0;
    int gate_ = -1;
    std::optional<int> exit_;
};

// Until end() or the end of the scope, the process can open nothing beyond the standard three
// descriptors: every open fails with EMFILE, as when all descriptors are taken. For a child
// process of a test, since the whole process is starved.
class DescriptorStarvation {
public:
    DescriptorStarvation();
    ~DescriptorStarvation() { end(); }
    DescriptorStarvation(const DescriptorStarvation&) = delete;
    DescriptorStarvation& operator=(const DescriptorStarvation&) = delete;
    void end();

private:
    std::uint64_t usual_ = 0;
    bool starved_ = false;
};

// This process's environment with the settings given put in (replacing what was there); a
// setting of nothing leaves its name out.
std::vector<std::string> environmentWith(const std::map<std::string, std::optional<std::string>>& settings);

// A program run as a process of its own with the environment given, what it writes to standard
// output and error kept in files. One still running when this goes is killed.
class Program {
public:
    explicit Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    // Waits, bounded, for the end: the exit code, or nothing when the program died by a signal
    // or was still running at the deadline (then it is killed).
    std::optional<int> wait(std::chrono::seconds deadline = std::chrono::seconds(60));
    // The signal that ended the program, or nothing.
    std::optional<int> signal() const { return signal_; }
    std::string out() const;
    std::string err() const;

private:
    TempDir outputs_;
    int pid_ = -1;
    bool ended_ = false;
    std::optional<int> exitCode_;
    std::optional<int> signal_;
};

// The processes whose parent is the given one, with their command names (as /proc shows them).
std::vector<std::pair<int, std::string>> childProcesses(int parent);

// Runs the body where file permissions hold: when the tests run as root, who passes every
// permission check, in a child process as the user "nobody" (the directory is handed to that
// user for the run and back afterwards, except the paths kept by root, which are another user's
// files as the body sees them); otherwise in this process. The body's answer comes back as text.
std::string runWithoutPrivileges(const std::filesystem::path& handOver, const std::function<std::string()>& body,
                                 const std::vector<std::filesystem::path>& keptByRoot = {});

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
