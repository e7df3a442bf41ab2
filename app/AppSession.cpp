/*
 * Assembles and drives the app off the phone. launch builds the window, the navigation controller
 * and the feed screen, hands the window to the delegate, runs its launch sequence, and only then
 * shows the window and makes the app active. turn and runOffscreen then advance the main run loop
 * and lay out. writeSnapshot draws the window into a PNG at the loop's current time.
 */
#include "app/AppSession.h"

#include <cstdio>

#include "app/AppDelegate.h"
#include "app/ViewController.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/FontLoading.h"
#include "platform/render/Renderer.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace {

// About one display refresh: how long an offscreen frame waits for work before laying out again.
constexpr ns::Nanos kOffscreenFrame = ns::millis(16);

}  // namespace

std::unique_ptr<AppSession> AppSession::launch(std::shared_ptr<AppDelegate> delegate) {
    // The fonts load beside the rest of the launch and the window's opening; the first text
    // waits for them only if it comes sooner.
    render::startLoadingFonts();
    // Uses new rather than make_unique because the constructor is private.
    std::unique_ptr<AppSession> session(new AppSession());
    session->window_ = ui::Window::create();
    session->feed_ = ViewController::init();
    session->navigation_ = ui::NavigationController::initWithRootViewController(session->feed_);
    session->window_->setRootViewController(session->navigation_);
    auto& application = ui::Application::sharedApplication();
    application.setTextMeasure(render::textMeasure());
    session->delegate_ = delegate ? std::move(delegate) : std::make_shared<AppDelegate>();
    session->delegate_->setWindow(session->window_);
    application.setDelegate(session->delegate_);
    session->delegate_->application(application, {});
    session->window_->makeKeyAndVisible();
    application.becomeActive();
    return session;
}

void AppSession::runDueWork() {
    auto& loop = ns::RunLoop::main();
    // Calls runOnce until it answers false, so all work due now runs before any layout.
    while (loop.runOnce()) {
    }
}

void AppSession::turn() {
    runDueWork();
    window_->layoutIfNeeded();
    if (auto alerts = ui::Application::sharedApplication().alertWindow()) alerts->layoutIfNeeded();
}

bool AppSession::writeSnapshot(const std::filesystem::path& path, double scale) const {
    render::Renderer renderer;
    return renderer.writePNG(*window_, scale, ns::RunLoop::main().now(), path);
}

std::vector<std::filesystem::path> AppSession::runOffscreen(ns::Nanos duration, ns::Nanos interval,
                                                            const std::filesystem::path& directory, double scale) {
    std::vector<std::filesystem::path> written;
    std::error_code ec;
    // The error lands in ec rather than throwing; if the directory is missing, the writes fail and
    // those files are left out of the answer.
    std::filesystem::create_directories(directory, ec);
    auto& loop = ns::RunLoop::main();
    const ns::Nanos start = loop.now();
    ns::Nanos nextSnapshot = start + interval;
    auto snapshot = [&] {
        char name[32];
        // Files are numbered from one past the count already written, three digits wide, so the
        // first is 001. A failed write leaves its number for the next attempt.
        std::snprintf(name, sizeof name, "clipvora-%03zu.png", written.size() + 1);
        if (writeSnapshot(directory / name, scale)) written.push_back(directory / name);
    };
    while (loop.now() - start < duration) {
        // A predicate that never holds makes each pass run the loop for the whole frame.
        loop.runUntil([] { return false; }, kOffscreenFrame);
        turn();
        // With a zero or negative interval there are no periodic snapshots. nextSnapshot advances
        // by the interval rather than from now, so one late frame does not push back the later
        // snapshots.
        if (interval > 0 && loop.now() >= nextSnapshot) {
            snapshot();
            nextSnapshot += interval;
        }
    }
    // Taken whatever the interval, so even a zero duration yields one file when the write
    // succeeds.
    snapshot();
    return written;
}
