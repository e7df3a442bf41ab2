#pragma once

#include <memory>

namespace ui {
class Window;
}

namespace renderdemo {

// Builds the demo's window: a card with the bundle's cover placeholder and play button, and a
// video area with a player-style overlay that fades in, whose buttons answer taps.
std::shared_ptr<ui::Window> buildScene();

}  // namespace renderdemo
