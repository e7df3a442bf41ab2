#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/render/DisplayConnection.h"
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
// drawing when anything changed, an animation runs or a video has a new picture, presenting;
// then it sleeps until the next display refresh while animating, until a video's next picture is
// due, otherwise until the run loop's next deadline or the next input. Minimised, it draws
// nothing and sleeps until a deadline or input.
//
// The root's points keep their size; the window's pixels per point follow its size, which keeps
// the root's aspect: a window resized out of that aspect is brought back to it, and while it is
// not (maximised), the root is drawn as large as fits, centred on black.
class WindowHost {
public:
    struct Options {
        std::string title = "Clipvora";
        // Window pixels per point at the start; 0 picks it from the display (fittingScale).
        double scale = 0;
    };

    // Connects to the desktop's display, for windows opened while the connection lives, starts
    // loading the fonts for a window showing the main screen with these options, and begins
    // opening that window, which the window manager then maps while the app launches; open()
    // with the same options takes it. Nothing where there is no display. Best made before the
    // process starts any thread: connecting reads the input method's tables a character at a
    // time through stdio, which takes a lock at each one once a second thread runs, and then
    // costs twice the time.
    static std::unique_ptr<DisplayConnection> connect(Options options);
    static std::unique_ptr<DisplayConnection> connect() { return connect(Options{}); }
    // Nothing when no window can be opened here (no display): callers then render offscreen.
    static std::unique_ptr<WindowHost> open(std::shared_ptr<ui::Window> root, Options options);
    static std::unique_ptr<WindowHost> open(std::shared_ptr<ui::Window> root) { return open(std::move(root), Options{}); }
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // The pixels per point at which a window showing `points` fits into the display's usable
    // area with room for the window manager's frame: 2, which keeps text sharp on a desktop
    // screen, where that fits, else the largest that does (a fraction is fine). An area that is
    // not known gives 2.
    static double fittingScale(ui::Size points, ui::Size usable);

    Renderer& renderer() { return renderer_; }
    // Window pixels per point now.
    double scale() const { return scale_; }
    // The window's size in pixels now.
    ui::Size pixelSize() const;

    // Runs turns until the window is closed or stop() is called; at once done once closed.
    void run();
    void stop() { stopped_ = true; }
    // One turn of the frame order without sleeping; answers whether a frame was drawn.
    bool turn();
    std::uint64_t framesDrawn() const { return framesDrawn_; }
    // How often run() has gone round: each time it woke from its sleep, or did not sleep.
    std::uint64_t loopTurns() const { return loopTurns_; }

private:
    WindowHost(std::shared_ptr<ui::Window> root, std::unique_ptr<SdlWindow> window);
    void handle(const InputEvent& event);
    // The window has a new pixel size: the root is fitted into it, and the window is asked to
    // take the root's aspect again.
    void resized();
    // Scale and origin at which the root fits the window's pixels, centred.
    void fit();
    // False when the event reached nothing (a mouse moving with no button down).
    bool handlePointer(ui::Window& window, const InputEvent& event);
    // The window that takes input now: the alert window while an alert shows, else the root.
    ui::Window& inputWindow() const;
    bool hasRunningAnimations(ns::Nanos now) const;
    // The whole frame, or only the given areas (in the frame's pixels) of it.
    void draw(ns::Nanos now, std::optional<std::vector<ui::Rect>> areas);

    std::shared_ptr<ui::Window> root_;
    std::unique_ptr<SdlWindow> window_;
    double scale_ = 1;
    ui::Point origin_;  // where the root's top left corner lies in the window, in pixels
    Renderer renderer_;
    FramePacer pacer_;
    bool stopped_ = false;
    bool closed_ = false;
    bool dirty_ = true;
    bool minimized_ = false;
    ns::Nanos lastFrame_ = 0;
    std::uint64_t framesDrawn_ = 0;
    std::uint64_t loopTurns_ = 0;
};

}  // namespace render
