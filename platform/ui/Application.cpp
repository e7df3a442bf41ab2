#include "platform/ui/Application.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// The phone's one application object; tests replace it with a fresh one.
std::unique_ptr<Application>& sharedSlot() {
    static std::unique_ptr<Application> app = std::make_unique<Application>();
    return app;
}
}  // namespace

Application& Application::sharedApplication() { return *sharedSlot(); }

void Application::resetSharedApplication() { sharedSlot() = std::make_unique<Application>(); }

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    keyWindow_ = window;
    addWindow(window);
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    std::erase_if(windows_, [](const auto& w) { return w.expired(); });
    for (const auto& w : windows_) {
        if (w.lock() == window) return;
    }
    windows_.push_back(window);
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
    std::vector<std::shared_ptr<Window>> out;
    for (const auto& w : windows_) {
        if (auto window = w.lock()) out.push_back(window);
    }
    return out;
}

void Application::setStatusBarHidden(bool hidden, bool) {
    if (hidden == statusBarHidden_) return;
    statusBarHidden_ = hidden;
    ns::NotificationCenter::defaultCenter().post(kDidChangeStatusBarFrameNotification, ns::objectIdentity(this));
}

void Application::willResignActive() {
    ns::NotificationCenter::defaultCenter().post(kWillResignActiveNotification, ns::objectIdentity(this));
}

void Application::didBecomeActive() {
    ns::NotificationCenter::defaultCenter().post(kDidBecomeActiveNotification, ns::objectIdentity(this));
}

void Application::addAlert(const std::shared_ptr<AlertView>& alert) {
    if (std::find(alerts_.begin(), alerts_.end(), alert) == alerts_.end()) alerts_.push_back(alert);
}

void Application::removeAlert(const AlertView* alert) {
    std::erase_if(alerts_, [alert](const auto& a) { return a.get() == alert; });
}

}  // namespace ui
