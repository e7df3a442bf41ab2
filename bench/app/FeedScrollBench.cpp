// Scrolling the feed offscreen: the time to lay out and draw one frame at scale 2 while the table
// moves through 500 rows with covers (mean and 99th percentile), and the resident memory after
// 2,000 rows whose covers have all been shown. The feed and its covers are files on a temporary
// directory, served over loopback HTTP (the app reads no local file).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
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
#include "platform/sdk/WebImageManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace {

namespace fs = std::filesystem;

// Pages of ten records, each with a cover of its own (the caches key on the address, so covers
// that repeat would share their decoded image and its surface and hide what distinct ones cost).
fs::path writeFeed(const fs::path& root, const std::string& base, int pages) {
    fs::create_directories(root / "nc/video/home");
    fs::create_directories(root / "covers");
    render::Bitmap cover(480, 270);
    for (int p = 0; p < pages; ++p) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < 10; ++i) {
            const int n = p * 10 + i;
            for (int y = 0; y < 270; ++y) {
                for (int x = 0; x < 480; ++x) {
                    cover.setPixel(x, y, {static_cast<std::uint8_t>(x / 2 + n), static_cast<std::uint8_t>(y + n / 256),
                                          static_cast<std::uint8_t>(n * 37), 255});
                }
            }
            const fs::path file = root / "covers" / (std::to_string(n) + ".png");
            cover.writePNG(file);
            list.push_back({{"title", "Clip number " + std::to_string(n)}, {"cover", base + "/covers/" + std::to_string(n) + ".png"}});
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
        const int port = server.bind_to_any_port("127.0.0.1");
        const std::string host = "http://127.0.0.1:" + std::to_string(port);
        server.set_mount_point("/", writeFeed(base + "/feed", host, rows / 10).string());
        // Bound and listening already: requests wait in the backlog until the loop runs.
        serving = std::thread([this] { server.listen_after_bind(); });
        setenv("CLIPVORA_FEED_HOST", host.c_str(), 1);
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
        // Loading more leaves the table at its end; the scrolling starts from the top.
        vc->table()->setContentOffset(vc->table()->minimumContentOffset());
        window->layoutIfNeeded();
    }
    ~Feed() {
        server.stop();
        serving.join();
        std::filesystem::remove_all(fs::path(home).parent_path());
    }

    void waitForRows(std::size_t n) {
        loop->runUntil([&] { return vc->dataSource().size() >= n; }, ns::seconds(10));
        loop->advance(0);
        window->layoutIfNeeded();
    }
    // Lets the loads that the last layout started finish and their covers reach the cards, as
    // they would between two frames of the display.
    void letCoversArrive() {
        ns::dispatch::waitForGlobalIdle();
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

    httplib::Server server;
    std::thread serving;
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
    std::vector<double> frameMs;
    for (auto _ : state) {
        state.PauseTiming();
        ns::dispatch::waitForGlobalIdle();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        feed.step(rowsPerFrame * ViewController::rowHeight());
        screen.draw(renderer, *feed.window, feed.loop->now());
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty()) {
        state.counters["p50_ms"] = frameMs[frameMs.size() / 2];
        state.counters["p99_ms"] = frameMs[frameMs.size() * 99 / 100];
    }
    state.counters["rows"] = static_cast<double>(feed.vc->dataSource().size());
    int covers = 0;
    for (const auto& cell : feed.vc->table()->visibleCells()) {
        if (auto card = std::dynamic_pointer_cast<QZVideoCell>(cell); card && card->imgView()->image()) ++covers;
    }
    state.counters["cards_with_cover"] = covers;
}
BENCHMARK(BM_ScrollFrameWithCovers)->Unit(benchmark::kMillisecond)->Iterations(2000);

// Every row's cover arrives and is drawn before the table moves on.
void BM_ResidentAfterScrolling2000Rows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Feed feed(2000);
        state.counters["resident_before_MiB"] = static_cast<double>(residentKiB()) / 1024;
        state.ResumeTiming();
        render::Renderer renderer;
        render::Offscreen screen(ui::Screen::mainScreen().bounds().size, 2);
        const double rowHeight = ViewController::rowHeight();
        while (feed.vc->table()->contentOffset().y + rowHeight < feed.vc->table()->maximumContentOffset().y) {
            feed.step(rowHeight);
            feed.letCoversArrive();
            screen.draw(renderer, *feed.window, feed.loop->now());
        }
        ns::dispatch::waitForGlobalIdle();
        state.counters["resident_MiB"] = static_cast<double>(residentKiB()) / 1024;
        state.counters["surfaces"] = static_cast<double>(renderer.cachedSurfaceCount());
        state.counters["image_cache_MiB"] =
            static_cast<double>(sdk::WebImageManager::shared()->imageCache().memoryCost()) / (1 << 20);
    }
}
BENCHMARK(BM_ResidentAfterScrolling2000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
