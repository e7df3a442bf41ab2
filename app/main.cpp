// clipvora [--offscreen] [--snapshots DIR] [--seconds N] [--interval N]
// Shows the feed in a window where a display exists. Without one (or with --offscreen) it runs
// for a bounded time and writes PNG snapshots into DIR (default $CLIPVORA_SNAPSHOT_DIR, else
// ./snapshots), then exits.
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
#include "platform/sdk/Log.h"
#include "platform/render/WindowHost.h"

namespace {

struct Options {
    bool offscreen = false;
    std::filesystem::path snapshots;
    double seconds = 10;
    double interval = 2;
};

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--offscreen] [--snapshots DIR] [--seconds N] [--interval N]\n", program);
    return 2;
}

bool positive(const char* text, double& out) {
    const double v = ns::doubleValue(text);
    if (!(v > 0) || v > 24 * 3600) return false;
    out = v;
    return true;
}

bool parse(int argc, char** argv, Options& o) {
    if (const char* dir = std::getenv("CLIPVORA_SNAPSHOT_DIR"); dir && *dir) o.snapshots = dir;
    for (int i = 1; i < argc; ++i) {
        const char* flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(flag, "--offscreen") == 0) {
            o.offscreen = true;
            continue;
        }
        if (!value) return false;
        ++i;
        if (std::strcmp(flag, "--snapshots") == 0) o.snapshots = value;
        else if (std::strcmp(flag, "--seconds") == 0) { if (!positive(value, o.seconds)) return false; }
        else if (std::strcmp(flag, "--interval") == 0) { if (!positive(value, o.interval)) return false; }
        else return false;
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
    attachConsoleLog();
    auto session = AppSession::launch();
    if (!options.offscreen) {
        if (auto host = render::WindowHost::open(session->window())) {
            host->run();
            finish(0);
        }
        std::fprintf(stderr, "clipvora: no display; running offscreen for %g s\n", options.seconds);
    }
    const auto written = session->runOffscreen(nanos(options.seconds), nanos(options.interval), options.snapshots, 2);
    for (const auto& path : written) std::printf("%s\n", path.c_str());
    finish(written.empty() ? 1 : 0);
}
