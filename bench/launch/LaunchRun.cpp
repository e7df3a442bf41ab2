// launch_run [--bare]: the app's launch in a window, as the app starts it, up to the first frame
// that shows rows of the feed; then the process ends. With --bare it ends at once: the same
// executable, so the two load exactly the same libraries, and the difference between them is
// what the launch itself costs. bench/launch_vs_bare.sh times the two in turn against the
// sample feed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/AppSession.h"
#include "app/ConsoleLog.h"
#include "app/ViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/WindowHost.h"
#include "platform/ui/TableView.h"

namespace {

// Between two turns the process naps this long: the window's own wait would run the loop's
// work outside a turn, which would then not know to draw it.
constexpr auto kNap = std::chrono::milliseconds(1);
constexpr ns::Nanos kGiveUp = ns::seconds(20);

bool showsRows(const AppSession& session) {
    const auto& feed = session.feedScreen();
    return feed && !feed->dataSource().empty() && feed->table() && !feed->table()->visibleCells().empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0) return 0;
    // As the app does: before its threads start.
    const auto display = render::WindowHost::connect();
    attachConsoleLog();
    auto session = AppSession::launch();
    session->runDueWork();
    auto host = display ? render::WindowHost::open(session->window()) : nullptr;
    if (!host) {
        std::fprintf(stderr, "launch_run: no display\n");
        return 1;
    }
    auto& loop = ns::RunLoop::main();
    const ns::Nanos start = loop.now();
    // A turn lays out before it draws, so rows there after a drawing turn were in its frame.
    while (!(host->turn() && showsRows(*session))) {
        if (loop.now() - start > kGiveUp) {
            std::fprintf(stderr, "launch_run: no rows within %lld s\n", static_cast<long long>(kGiveUp / ns::kNanosPerSecond));
            return 1;
        }
        std::this_thread::sleep_for(kNap);
    }
    // As the app ends: what still runs ends with the process.
    std::fflush(nullptr);
    std::_Exit(0);
}
