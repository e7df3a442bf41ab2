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

// A desktop window that shows a view tree (normally the key window) with the application's
// alert window over it, and feeds the mouse back as touches and the keyboard as text, to the
// alert window while an alert shows and to the tree otherwise. What happens to the window tells
// the application where it stands: focus lost and gained resign and become active, minimised
// and restored send it to the background and back, closing terminates it. It drives the main
// run loop in one fixed order per turn: input events, main-queue blocks and due timers, layout,
// drawing when anything changed or an animation runs, presenting; then it sleeps until the next
// display refresh while animating, otherwise until the run loop's next deadline or the next
// input.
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

    // Runs turns until the window is closed or stop() is called; at once done once closed.
    void run();
    void stop() { stopped_ = true; }
    // One turn of the frame order without sleeping; answers whether a frame was drawn.
    bool turn();
    std::uint64_t framesDrawn() const { return framesDrawn_; }

private:
    WindowHost(std::shared_ptr<ui::Window> root, std::unique_ptr<SdlWindow> window, double scale);
    void handle(const InputEvent& event);
    // False when the event reached nothing (a mouse moving with no button down).
    bool handlePointer(ui::Window& window, const InputEvent& event);
    // The window that takes input now: the alert window while an alert shows, else the root.
    ui::Window& inputWindow() const;
    bool hasRunningAnimations(ns::Nanos now) const;
    void draw(ns::Nanos now);

    std::shared_ptr<ui::Window> root_;
    std::unique_ptr<SdlWindow> window_;
    double scale_;
    Renderer renderer_;
    FramePacer pacer_;
    bool stopped_ = false;
    bool closed_ = false;
    bool dirty_ = true;
    ns::Nanos lastFrame_ = 0;
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace render
