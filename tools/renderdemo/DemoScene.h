#pragma once

#include <memory>

#include "platform/render/VideoFrameProvider.h"

namespace ui {
class Window;
}

namespace renderdemo {

struct DemoScene {
    std::shared_ptr<ui::Window> window;
    // Gives the player's layer its moving picture.
    render::VideoFrameLookup video;
};

// The demo's window: a feed card with the bundle's cover placeholder and play button, and
// below it the player view in its card mode with its controls shown over a moving picture.
DemoScene buildScene();

}  // namespace renderdemo
