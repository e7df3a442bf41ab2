#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

class AppDelegate;
class ViewController;

namespace ui {
class NavigationController;
class Window;
}  // namespace ui

// The running app as the platform would assemble it from the main interface file: a window with a
// navigation controller whose root is the feed screen, handed to the app delegate, which then runs
// its launch sequence before the window is shown; the feed screen's view loads only then, and the
// app becomes active. The delegate is the application's, and the views are laid out with the
// renderer's text measure. Main thread only.
class AppSession {
public:
    // The delegate is the app's own unless one is handed in.
    static std::unique_ptr<AppSession> launch(std::shared_ptr<AppDelegate> delegate = nullptr);

    const std::shared_ptr<ui::Window>& window() const { return window_; }
    const std::shared_ptr<ui::NavigationController>& navigationController() const { return navigation_; }
    const std::shared_ptr<ViewController>& feedScreen() const { return feed_; }
    const std::shared_ptr<AppDelegate>& delegate() const { return delegate_; }

    // The main loop's due work, without laying out. Run once between the launch and the window's
    // opening: on the phone the system opens the window while the app's loop already turns, so
    // what the launch queued (the feed screen's appearance, which asks for the feed) need not wait
    // the tens of milliseconds a window manager takes to show a window.
    void runDueWork();
    // One pass of the frame order without drawing: the main loop's due work, then layout of the
    // window and of the alert window over it.
    void turn();
    // Runs the main loop without a window for the duration on its clock, laying out every frame,
    // and writes a PNG snapshot every interval (and one at the end) into the directory. Answers
    // the files written.
    std::vector<std::filesystem::path> runOffscreen(ns::Nanos duration, ns::Nanos interval,
                                                    const std::filesystem::path& directory, double scale);
    // The window drawn now into a PNG file; false when it could not be written.
    bool writeSnapshot(const std::filesystem::path& path, double scale) const;

private:
    AppSession() = default;

    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<ui::NavigationController> navigation_;
    std::shared_ptr<ViewController> feed_;
    std::shared_ptr<AppDelegate> delegate_;
};
