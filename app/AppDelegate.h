#pragma once

#include <memory>

#include "platform/foundation/Notification.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Responder.h"

namespace sdk {
class Analytics;
class RatingPrompt;
}  // namespace sdk

namespace ui {
class Application;
class Window;
}  // namespace ui

// The application's delegate: when launching has finished it records the installed version,
// starts the analytics service, asks for the online parameters and sets up the rating prompt.
// The window with the feed screen is handed to it; it keeps nothing else.
class AppDelegate : public ui::Responder, public ui::ApplicationDelegate {
public:
    using LaunchOptions = ns::UserInfo;

    // On the process's analytics service and rating prompt.
    AppDelegate();
    AppDelegate(std::shared_ptr<sdk::Analytics> analytics, std::shared_ptr<sdk::RatingPrompt> ratingPrompt);

    std::shared_ptr<ui::Window> window() const { return window_; }
    void setWindow(std::shared_ptr<ui::Window> window) { window_ = std::move(window); }

    // Launching has finished: runs the launch sequence and answers true. The options are not read.
    bool application(ui::Application& application, const LaunchOptions& didFinishLaunchingWithOptions);

    // The app does nothing of its own at these transitions.
    void applicationWillResignActive(ui::Application& application) override {}
    void applicationDidEnterBackground(ui::Application& application) override {}
    void applicationWillEnterForeground(ui::Application& application) override {}
    void applicationDidBecomeActive(ui::Application& application) override {}
    void applicationWillTerminate(ui::Application& application) override {}

    void setupRatingPrompt();

private:
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<sdk::Analytics> analytics_;
    std::shared_ptr<sdk::RatingPrompt> ratingPrompt_;
};
