#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/render/FramePacer.h"
#include "platform/render/Renderer.h"

namespace ui {
class Window;
}

namespace render {

class SdlWindow;
struct InputEvent;

// A desktop window that shows a view tree (normally the key window) and feeds the mouse back
// into it as touches. It drives the main run loop in one fixed order per turn: input events,
// main-queue blocks and due timers, layout, drawing when anything changed or an animation runs,
// presenting; then it sleeps until the next display refresh while animating, otherwise until
// the run loop's next deadline or the next input.
class WindowHost {
public:
    struct Options {
        std::string title = "Clipvora";
        // Window pixels per point: 2 keeps text sharp on a desktop screen.
        double scale = 2;
    };

    // Nothing when no window can be opened here (no display): callers then render offscreen.
    static std::unique_ptr<WindowHost> open(std::shared_ptr<ui::Window> root, Options options);
    static std::unique_ptr<WindowHost> open(std::shared_ptr<ui::Window> root) { return open(std::move(root), Options{}); }
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    Renderer& renderer() { return renderer_; }

    // Runs turns until the window is closed or stop() is called.
    void run();
    void stop() { stopped_ = true; }
    // One turn of the frame order without sleeping; answers whether a frame was drawn.
    bool turn();
    std::uint64_t framesDrawn() const { return framesDrawn_; }

private:
    WindowHost(std::shared_ptr<ui::Window> root, std::unique_ptr<SdlWindow> window, double scale);
    void handle(const InputEvent& event);
    void draw(ns::Nanos now);

    std::shared_ptr<ui::Window> root_;
    std::unique_ptr<SdlWindow> window_;
    double scale_;
    Renderer renderer_;
    FramePacer pacer_;
    bool stopped_ = false;
    bool dirty_ = true;
    ns::Nanos lastFrame_ = 0;
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace render
