// Scrolling the feed offscreen: the time to lay out and draw one frame at scale 2 while the table
// moves through 500 rows with covers (mean, median and 99th percentile in wall time, and the
// same in the main thread's CPU time, which a busy machine disturbs less), with short titles or
// long mixed Chinese, Latin and emoji ones, and with each row's cover settled before the next
// frame or still decoding while the frames go on. And the resident memory of the app alone after
// 2,000 rows whose covers have all been shown, measured in a process of its own (resident_run)
// that holds neither these benchmarks nor the feed's server.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/QZVideoCell.h"
#include "bench/app/FeedBench.h"
#include "platform/render/Offscreen.h"
#include "platform/render/Renderer.h"
#include "platform/ui/ImageView.h"

namespace {

using feedbench::Titles;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void percentiles(benchmark::State& state, std::vector<double> ms, const std::string& suffix) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_" + suffix] = ms[ms.size() / 2];
    state.counters["p99_" + suffix] = ms[ms.size() * 99 / 100];
}

// Arguments: long titles (0 or 1), covers settled before each frame (0 or 1).
void BM_ScrollFrameWithCovers(benchmark::State& state) {
    const Titles titles = state.range(0) ? Titles::LongMixed : Titles::Short;
    const bool settled = state.range(1) != 0;
    feedbench::FeedSite site(500, titles);
    feedbench::FeedScreen feed(500, site.host, site.dir / "home");
    render::Renderer renderer;
    render::Offscreen screen(ui::Screen::mainScreen().bounds().size, 2);
    const double rowsPerFrame = 0.25;
    std::vector<double> frameMs, frameCpuMs;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        // Either every load ends before the frame, or the frames come at the display's pace
        // while the covers load and decode beside them, as in the window.
        if (settled) ns::dispatch::waitForGlobalIdle();
        else std::this_thread::sleep_until(start + std::chrono::milliseconds(16));
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        const double startCpu = threadCpuMs();
        feed.step(rowsPerFrame * ViewController::rowHeight());
        screen.draw(renderer, *feed.window, feed.loop->now());
        frameCpuMs.push_back(threadCpuMs() - startCpu);
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    percentiles(state, frameMs, "ms");
    percentiles(state, frameCpuMs, "cpu_ms");
    state.counters["rows"] = static_cast<double>(feed.vc->dataSource().size());
    int covers = 0;
    for (const auto& cell : feed.vc->table()->visibleCells()) {
        if (auto card = std::dynamic_pointer_cast<QZVideoCell>(cell); card && card->imgView()->image()) ++covers;
    }
    state.counters["cards_with_cover"] = covers;
    ns::dispatch::waitForGlobalIdle();
}
BENCHMARK(BM_ScrollFrameWithCovers)
    ->ArgNames({"long_titles", "covers_settled"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2000);

// Every row's cover arrives and is drawn before the table moves on, in resident_run; its figures
// come back on its standard output as "name value" lines.
void BM_ResidentAfterScrolling2000Rows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        feedbench::FeedSite site(2000, Titles::Short);
        state.ResumeTiming();
        const std::string command = std::string(RESIDENT_RUN) + " " + site.host + " " + (site.dir / "home").string();
        FILE* child = popen(command.c_str(), "r");
        if (!child) {
            state.SkipWithError("resident_run did not start");
            return;
        }
        char name[64];
        double value = 0;
        while (std::fscanf(child, "%63s %lf", name, &value) == 2) state.counters[name] = value;
        if (pclose(child) != 0) state.SkipWithError("resident_run failed");
    }
}
BENCHMARK(BM_ResidentAfterScrolling2000Rows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
