// resident_run HOST HOME: the feed screen filled with 2,000 rows from the feed at HOST, scrolled
// row by row to the end with every cover arriving and drawn at scale 2 before the next row, as
// app_bench's memory figure; the process holds nothing else. Prints "name value" lines: the
// resident memory before and after the scrolling (MiB), the renderer's cached surfaces and the
// image cache's memory (MiB).
#include <cstdio>

#include "bench/app/FeedBench.h"
#include "platform/render/Offscreen.h"
#include "platform/render/Renderer.h"
#include "platform/sdk/imagecache/WebImageManager.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: resident_run HOST HOME\n");
        return 2;
    }
    feedbench::FeedScreen feed(2000, argv[1], argv[2]);
    std::printf("resident_before_MiB %f\n", static_cast<double>(feedbench::residentKiB()) / 1024);
    render::Renderer renderer;
    render::Offscreen screen(ui::Screen::mainScreen().bounds().size, 2);
    while (!feed.atEnd()) {
        feed.step(ViewController::rowHeight());
        feed.letCoversArrive();
        screen.draw(renderer, *feed.window, feed.loop->now());
    }
    ns::dispatch::waitForGlobalIdle();
    std::printf("resident_MiB %f\n", static_cast<double>(feedbench::residentKiB()) / 1024);
    std::printf("surfaces %zu\n", renderer.cachedSurfaceCount());
    std::printf("image_cache_MiB %f\n",
                static_cast<double>(sdk::WebImageManager::shared()->imageCache().memoryCost()) / (1 << 20));
    std::fflush(stdout);
    // As the app ends: what still runs ends with the process.
    std::_Exit(0);
}
