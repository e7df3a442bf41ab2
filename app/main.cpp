// clipvora [--offscreen] [--seconds N] [--interval N] [--snapshots DIR] [--scale N] [--help]
// Shows the feed in a window where a display exists, at N window pixels per point (default: 2
// where the window fits the screen, else the largest scale that fits). Without a display (or
// with --offscreen) it runs for a bounded time and writes PNG snapshots into DIR (default
// $CLIPVORA_SNAPSHOT_DIR, else ./snapshots), then exits.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/AppSession.h"
#include "app/ConsoleLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/StringValue.h"
#include "platform/foundation/URLConnection.h"
#include "platform/sdk/logging/Log.h"
#include "platform/render/WindowHost.h"

namespace {

struct Options {
    bool offscreen = false;
    bool help = false;
    std::filesystem::path snapshots;
    double seconds = 10;
    double interval = 2;
    double scale = 0;  // 0: fitted to the display
};

bool positive(const char* text, double& out) {
    const double v = ns::doubleValue(text);
    if (!(v > 0) || v > 24 * 3600) return false;
    out = v;
    return true;
}

// Window pixels per point: from a half (the smallest window, 160 x 284) to 8 (beyond any screen).
bool scale(const char* text, double& out) {
    const double v = ns::doubleValue(text);
    if (!(v >= 0.5 && v <= 8)) return false;
    out = v;
    return true;
}

// Every option, in the order the help lists them: its name, the name of its value (none for a
// switch), its line of help, and what it sets (false for a value it refuses).
struct Flag {
    const char* name;
    const char* value;
    const char* help;
    bool (*apply)(Options&, const char* value);
};

constexpr Flag kFlags[] = {
    {"--offscreen", nullptr, "run offscreen, as without a display",
     [](Options& o, const char*) {
         o.offscreen = true;
         return true;
     }},
    {"--seconds", "N", "offscreen: run for N seconds, then exit (default 10)",
     [](Options& o, const char* v) { return positive(v, o.seconds); }},
    {"--interval", "N", "offscreen: write PNG snapshots every N seconds (default 2)",
     [](Options& o, const char* v) { return positive(v, o.interval); }},
    {"--snapshots", "DIR",
     "offscreen: write the snapshots into DIR (default $CLIPVORA_SNAPSHOT_DIR, else ./snapshots)",
     [](Options& o, const char* v) {
         o.snapshots = v;
         return true;
     }},
    {"--scale", "N",
     "in a window: N window pixels per point, 0.5 to 8 (default 2 where it fits the screen, else the largest that fits)",
     [](Options& o, const char* v) { return scale(v, o.scale); }},
    {"--help", nullptr, "show this help and exit",
     [](Options& o, const char*) {
         o.help = true;
         return true;
     }},
};

std::string usageLine(const char* program) {
    std::string line = std::string("usage: ") + program;
    for (const Flag& flag : kFlags) {
        line += std::string(" [") + flag.name;
        if (flag.value) line += std::string(" ") + flag.value;
        line += "]";
    }
    return line + "\n";
}

int usage(const char* program) {
    std::fputs(usageLine(program).c_str(), stderr);
    return 2;
}

int help(const char* program) {
    std::string text = usageLine(program) +
                       "Shows the feed in a window where a display exists; without one, or with --offscreen, runs\n"
                       "for a while and writes PNG snapshots, then exits.\n";
    for (const Flag& flag : kFlags) {
        std::string named = std::string(flag.name) + (flag.value ? std::string(" ") + flag.value : "");
        named.resize(std::max<std::size_t>(named.size(), 17), ' ');
        text += "  " + named + " " + flag.help + "\n";
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

bool parse(int argc, char** argv, Options& o) {
    if (const char* dir = std::getenv("CLIPVORA_SNAPSHOT_DIR"); dir && *dir) o.snapshots = dir;
    for (int i = 1; i < argc; ++i) {
        const Flag* flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                        [&](const Flag& f) { return std::strcmp(f.name, argv[i]) == 0; });
        if (flag == std::end(kFlags)) return false;
        const char* value = nullptr;
        if (flag->value) {
            if (i + 1 >= argc) return false;
            value = argv[++i];
        }
        if (!flag->apply(o, value)) return false;
    }
    if (o.snapshots.empty()) o.snapshots = "snapshots";
    return true;
}

ns::Nanos nanos(double seconds) { return static_cast<ns::Nanos>(seconds * 1e9); }

// How long the exit waits for background work once no transfer runs any more: decoding and
// parsing end well within it.
constexpr ns::Nanos kExitGrace = ns::millis(500);

// As on the phone, the app's objects live until the process ends: pending timers still hold the
// feed screen, so tearing the graph down against the static singletons would log into a log that
// is already gone. Transfers are cancelled (a stalled or endless one would hold the exit for its
// whole time-out), background work gets a moment to finish, the log is flushed, then the
// process ends; what is still running ends with it, as when the phone ends an app.
[[noreturn]] void finish(int status) {
    ns::URLConnection::cancelAllTransfers();
    ns::dispatch::waitForGlobalIdle(kExitGrace);
    sdk::Log::shared().flush();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) return usage(argv[0]);
    if (options.help) return help(argv[0]);
    // Before the app starts its threads, which would make connecting slower.
    const auto display = options.offscreen ? nullptr : render::WindowHost::connect({.scale = options.scale});
    attachConsoleLog();
    auto session = AppSession::launch();
    if (!options.offscreen) {
        session->runDueWork();
        if (auto host = display ? render::WindowHost::open(session->window(), {.scale = options.scale}) : nullptr) {
            host->run();
            finish(0);
        }
        std::fprintf(stderr, "clipvora: no display; running offscreen for %g s\n", options.seconds);
    }
    const auto written = session->runOffscreen(nanos(options.seconds), nanos(options.interval), options.snapshots, 2);
    for (const auto& path : written) std::printf("%s\n", path.c_str());
    finish(written.empty() ? 1 : 0);
}
