#include <cstdio>
#include <cstring>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/render/Renderer.h"
#include "platform/render/WindowHost.h"
#include "platform/ui/Window.h"
#include "tools/renderdemo/DemoScene.h"

// renderdemo [--png PATH]: shows the scene in a window where a display exists; with --png, or
// when no window can be opened, writes one frame (after the fade-in) to PATH instead.
int main(int argc, char** argv) {
    std::string png;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            png = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--png PATH]\n", argv[0]);
            return 2;
        }
    }
    auto scene = renderdemo::buildScene();
    scene.window->makeKeyAndVisible();
    if (png.empty()) {
        if (auto host = render::WindowHost::open(scene.window)) {
            host->renderer().setVideoFrameLookup(scene.video);
            host->run();
            return 0;
        }
        png = "renderdemo.png";
        std::fprintf(stderr, "renderdemo: no display; writing %s instead\n", png.c_str());
    }
    render::Renderer renderer;
    renderer.setVideoFrameLookup(scene.video);
    const ns::Nanos afterFadeIn = ns::RunLoop::main().now() + ns::seconds(1);
    if (!renderer.writePNG(*scene.window, 2, afterFadeIn, png)) {
        std::fprintf(stderr, "renderdemo: could not write %s\n", png.c_str());
        return 1;
    }
    std::printf("%s\n", png.c_str());
    return 0;
}
