#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// What happens while the script runs the app against the sample feed.
enum class During { Nothing, FeedServerDies, Term, Hup, Kill };

struct ScriptCase {
    const char* name;
    std::vector<std::string> appArgs;
    During during;
    std::optional<int> exitCode;  // nothing: killed by a signal
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// The script's child of that command name, waited for (bounded): its process id, or 0.
int childNamed(int script, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        for (const auto& [pid, command] : testsupport::childProcesses(script)) {
            if (command == name) return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

bool processExists(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Ended, though perhaps not yet reaped: a process whose parent was killed is reaped by whoever
// adopts it, in its own time.
bool processEnded(int pid) {
    if (!processExists(pid)) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

class RunScript : public ::testing::TestWithParam<ScriptCase> {};

// The script that scripts/run.sh hands over to once it has built: whatever ends the run, the
// exit status is the app's, a signal to the script reaches the app and is waited for, neither
// the app nor the feed server outlives the script, and no file is left behind in the temporary
// folder or beside the build.
TEST_P(RunScript, exitsWithTheAppsStatusLeavingNoProcessAndNoFileBehind) {
    const ScriptCase& c = GetParam();
    testsupport::TempDir work;
    const fs::path build = work.path() / "build", tmp = work.path() / "tmp";
    fs::create_directories(build / "tools" / "feedserver");
    fs::create_directories(tmp);
    fs::create_symlink(CLIPVORA_APP, build / "clipvora");
    fs::create_symlink(CLIPVORA_FEEDSERVER, build / "tools" / "feedserver" / "feedserver");

    std::vector<std::string> argv = {"/bin/bash", std::string(CLIPVORA_SCRIPTS) + "/lib/app-with-feed.sh",
                                     build.string(), ""};
    argv.insert(argv.end(), c.appArgs.begin(), c.appArgs.end());
    testsupport::Program script(argv, testsupport::environmentWith({
                                          {"TMPDIR", tmp.string()},
                                          {"CLIPVORA_HOME", (work.path() / "home").string()},
                                          {"CLIPVORA_KEYCHAIN_DIR", (work.path() / "keychain").string()},
                                          {"CLIPVORA_SNAPSHOT_DIR", std::nullopt},
                                          {"DISPLAY", std::nullopt},
                                          {"WAYLAND_DISPLAY", std::nullopt},
                                      }));
    ASSERT_TRUE(script.started());

    std::set<int> children;
    if (c.during != During::Nothing) {
        const int app = childNamed(script.pid(), "clipvora");
        ASSERT_NE(app, 0) << script.err();
        children.insert(app);
        for (const auto& [pid, command] : testsupport::childProcesses(script.pid())) children.insert(pid);
        switch (c.during) {
            case During::FeedServerDies: ::kill(childNamed(script.pid(), "feedserver"), SIGKILL); break;
            case During::Term: ::kill(script.pid(), SIGTERM); break;
            case During::Hup: ::kill(script.pid(), SIGHUP); break;
            case During::Kill: ::kill(script.pid(), SIGKILL); break;
            case During::Nothing: break;
        }
    }

    EXPECT_EQ(script.wait(), c.exitCode) << script.err();
    if (c.during == During::Kill) {
        EXPECT_EQ(script.signal(), SIGKILL);
        // Nothing of the script ran to end them: they end on their own once it is gone.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline &&
               !std::all_of(children.begin(), children.end(), processEnded)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (const int pid : children) EXPECT_TRUE(processEnded(pid)) << pid;
    } else {
        for (const int pid : children) EXPECT_FALSE(processExists(pid)) << pid;
    }
    EXPECT_TRUE(fs::is_empty(tmp));
    std::set<std::string> beside;
    for (const auto& entry : fs::directory_iterator(build)) beside.insert(entry.path().filename().string());
    beside.erase("snapshots");
    EXPECT_EQ(beside, (std::set<std::string>{"clipvora", "tools"}));
    if (c.during == During::Nothing && c.exitCode == 0) {
        EXPECT_FALSE(fs::is_empty(build / "snapshots"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    AppWithFeed, RunScript,
    ::testing::Values(
        ScriptCase{"goodRun", {"--offscreen", "--seconds", "1", "--interval", "0.5"}, During::Nothing, 0},
        ScriptCase{"argumentsRefused", {"--seconds", "0"}, During::Nothing, 2},
        ScriptCase{"feedServerGoneFirst", {"--offscreen", "--seconds", "2"}, During::FeedServerDies, 0},
        ScriptCase{"terminated", {"--offscreen", "--seconds", "60"}, During::Term, 128 + SIGTERM},
        ScriptCase{"hungUp", {"--offscreen", "--seconds", "60"}, During::Hup, 128 + SIGHUP},
        ScriptCase{"killed", {"--offscreen", "--seconds", "60"}, During::Kill, std::nullopt}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
