#pragma once

// The feed screen as the app benchmarks drive it: pages of records whose covers and titles are
// files on a temporary directory, served over loopback HTTP (the app reads no local file), and
// the feed screen in its window on a virtual main loop, filled with a number of rows.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/ViewController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Bitmap.h"
#include "platform/sdk/refresh/RefreshFooter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"

namespace feedbench {

namespace fs = std::filesystem;

enum class Titles {
    Short,  // "Clip number 7"
    // Long enough to be shrunk to the smallest size and still cut short: Chinese, Latin and
    // emoji, as the feed sends them.
    LongMixed,
};

inline std::string titleFor(Titles titles, int n) {
    const std::string number = std::to_string(n);
    if (titles == Titles::Short) return "Clip number " + number;
    return "第" + number + "期 城市夜景延时摄影与海边日落归船 🌃🌅🚢✨ A night-city time-lapse and boats coming home at sunset "
           "🎬🔥 延时摄影 #" + number + " 😀👍";
}

// Pages of ten records, each with a cover of its own (the caches key on the address, so covers
// that repeat would share their decoded image and its surface and hide what distinct ones cost).
inline fs::path writeFeed(const fs::path& root, const std::string& base, int pages, Titles titles) {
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
            list.push_back({{"title", titleFor(titles, n)}, {"cover", base + "/covers/" + std::to_string(n) + ".png"}});
        }
        std::ofstream(root / "nc/video/home" / (std::to_string(p * 10) + "-10.html"))
            << nlohmann::json{{"videoList", list}, {"videoSidList", nlohmann::json::array()}}.dump();
    }
    return root;
}

inline long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) / 1024;
}

// The feed of `rows` records served on loopback until the site goes, from a directory of its own.
struct FeedSite {
    FeedSite(int rows, Titles titles) {
        dir = "/tmp/clipvora-bench-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
        const int port = server.bind_to_any_port("127.0.0.1");
        host = "http://127.0.0.1:" + std::to_string(port);
        server.set_mount_point("/", writeFeed(dir / "feed", host, rows / 10, titles).string());
        // Bound and listening already: requests wait in the backlog until the loop runs.
        serving = std::thread([this] { server.listen_after_bind(); });
    }
    ~FeedSite() {
        server.stop();
        serving.join();
        std::filesystem::remove_all(dir);
    }

    fs::path dir;
    std::string host;
    httplib::Server server;
    std::thread serving;
};

// The feed screen in its window on a virtual main loop, filled with `rows` records from the host.
struct FeedScreen {
    FeedScreen(int rows, const std::string& host, const fs::path& home) {
        setenv("CLIPVORA_HOME", home.c_str(), 1);
        setenv("CLIPVORA_AD_ENDPOINT", "", 1);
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
    bool atEnd() const {
        const double rowHeight = ViewController::rowHeight();
        return vc->table()->contentOffset().y + rowHeight >= vc->table()->maximumContentOffset().y;
    }

    std::shared_ptr<ns::VirtualClock> clock;
    std::shared_ptr<ns::RunLoop> loop;
    std::shared_ptr<ViewController> vc;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::Window> window;
};

}  // namespace feedbench
