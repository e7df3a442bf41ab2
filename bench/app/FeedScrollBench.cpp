// Scrolling the feed offscreen: the time to lay out and draw one frame at scale 2 while the table
// moves through 500 rows with covers, and the resident memory after 2,000 rows. The feed and its
// covers are files on a temporary directory, read through the same client as over HTTP.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/QZVideoCell.h"
#include "app/ViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Bitmap.h"
#include "platform/render/Offscreen.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/RefreshFooter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCovers = 8;

// Pages of ten records whose covers cycle through a few drawn pictures.
fs::path writeFeed(const fs::path& root, int pages) {
    fs::create_directories(root / "nc/video/home");
    for (int c = 0; c < kCovers; ++c) {
        render::Bitmap cover(480, 270);
        for (int y = 0; y < 270; ++y) {
            for (int x = 0; x < 480; ++x) {
                cover.setPixel(x, y, {static_cast<std::uint8_t>(x / 2), static_cast<std::uint8_t>(y),
                                      static_cast<std::uint8_t>(c * 30), 255});
            }
        }
        cover.writePNG(root / ("cover" + std::to_string(c) + ".png"));
    }
    for (int p = 0; p < pages; ++p) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < 10; ++i) {
            const int n = p * 10 + i;
            list.push_back({{"title", "Clip number " + std::to_string(n)},
                            {"cover", "file://" + (root / ("cover" + std::to_string(n % kCovers) + ".png")).string()}});
        }
        std::ofstream(root / "nc/video/home" / (std::to_string(p * 10) + "-10.html"))
            << nlohmann::json{{"videoList", list}, {"videoSidList", nlohmann::json::array()}}.dump();
    }
    return root;
}

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

// The feed screen in its window on a virtual main loop, filled with `rows` records.
struct Feed {
    explicit Feed(int rows) {
        const std::string base = "/tmp/clipvora-bench-" + std::to_string(getpid());
        home = base + "/home";
        setenv("CLIPVORA_HOME", home.c_str(), 1);
        setenv("CLIPVORA_AD_ENDPOINT", "", 1);
        setenv("CLIPVORA_FEED_HOST", ("file://" + writeFeed(base + "/feed", rows / 10).string()).c_str(), 1);
        clock = std::make_shared<ns::VirtualClock>(ns::seconds(1));
        loop = std::make_shared<ns::RunLoop>(clock);
        ns::RunLoop::setMain(loop);
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
        vc = ViewController::init();
        vc->setRandomUniform([](std::uint32_t) { return 0u; });
        nav = ui::NavigationController::initWithRootViewController(vc);
        window = ui::Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        waitForRows(10);
        while (static_cast<int>(vc->dataSource().size()) < rows) {
            const auto want = vc->dataSource().size() + 10;
            vc->footer()->beginRefreshing();
            loop->advance(ns::millis(300));
            waitForRows(want);
        }
    }
    ~Feed() { std::filesystem::remove_all(fs::path(home).parent_path()); }

    void waitForRows(std::size_t n) {
        loop->runUntil([&] { return vc->dataSource().size() >= n; }, ns::seconds(10));
        loop->advance(0);
        window->layoutIfNeeded();
    }
    // Moves the table by dy (wrapping at the end), lets arrived covers in, lays out.
    void step(double dy) {
        auto table = vc->table();
        double y = table->contentOffset().y + dy;
        if (y > table->maximumContentOffset().y) y = table->minimumContentOffset().y;
        table->setContentOffset({0, y});
        loop->advance(ns::millis(16));
        window->layoutIfNeeded();
    }

    std::string home;
    std::shared_ptr<ns::VirtualClock> clock;
    std::shared_ptr<ns::RunLoop> loop;
    std::shared_ptr<ViewController> vc;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::Window> window;
};

void BM_ScrollFrameWithCovers(benchmark::State& state) {
    Feed feed(500);
    render::Renderer renderer;
    render::Offscreen screen(ui::Screen::mainScreen().bounds().size, 2);
    const double rowsPerFrame = 0.25;
    for (auto _ : state) {
        feed.step(rowsPerFrame * ViewController::rowHeight());
        screen.draw(renderer, *feed.window, feed.loop->now());
    }
    state.counters["rows"] = static_cast<double>(feed.vc->dataSource().size());
    int covers = 0;
    for (const auto& cell : feed.vc->table()->visibleCells()) {
        if (auto card = std::dynamic_pointer_cast<QZVideoCell>(cell); card && card->imgView()->image()) ++covers;
    }
    state.counters["cards_with_cover"] = covers;
}
BENCHMARK(BM_ScrollFrameWithCovers)->Unit(benchmark::kMillisecond)->Iterations(2000);

void BM_ResidentAfterScrolling2000Rows(benchmark::State& state) {
    for (auto _ : state) {
        Feed feed(2000);
        render::Renderer renderer;
        render::Offscreen screen(ui::Screen::mainScreen().bounds().size, 2);
        const double rowHeight = ViewController::rowHeight();
        while (feed.vc->table()->contentOffset().y + rowHeight < feed.vc->table()->maximumContentOffset().y) {
            feed.step(rowHeight);
            screen.draw(renderer, *feed.window, feed.loop->now());
        }
        ns::dispatch::waitForGlobalIdle();
        state.counters["resident_MiB"] = static_cast<double>(residentKiB()) / 1024;
    }
}
BENCHMARK(BM_ResidentAfterScrolling2000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
