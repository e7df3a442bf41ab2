/*
 * Holds the single shared application: a weak list of windows, lifecycle state, the status bar,
 * the stack of shown alerts and the text-measure fallback. The lifecycle calls chain together:
 * becomeActive runs enterForeground first, enterBackground runs resignActive first, and terminate
 * runs enterBackground first. Each step moves only from the state it expects, through moveTo.
 * AlertView adds and removes itself, and showLastAlert keeps only the newest alert's overlay in
 * one alert window. That window is created on first use and hidden when the stack empties.
 */
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertOverlayView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ApplicationDelegate.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// The phone's one application object; tests replace it with a fresh one.
std::unique_ptr<Application>& sharedSlot() {
    // Created on first use.
    static std::unique_ptr<Application> app = std::make_unique<Application>();
    return app;
}
}  // namespace

Application& Application::sharedApplication() { return *sharedSlot(); }

// The old application is destroyed, so references taken from sharedApplication before a reset must
// be fetched again.
void Application::resetSharedApplication() { sharedSlot() = std::make_unique<Application>(); }

void Application::setKeyWindow(const std::shared_ptr<Window>& window) {
    keyWindow_ = window;
    addWindow(window);
}

void Application::addWindow(const std::shared_ptr<Window>& window) {
    if (!window) return;
    // Dead entries are pruned before the duplicate check, so the list does not grow with expired
    // windows.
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
    // An unchanged value posts nothing.
    if (hidden == statusBarHidden_) return;
    statusBarHidden_ = hidden;
    ns::NotificationCenter::defaultCenter().post(kDidChangeStatusBarFrameNotification, ns::objectIdentity(this));
}

void Application::moveTo(ApplicationState state, DelegateCall call, const char* notification) {
    state_ = state;
    // The state is set before the delegate is called, so the delegate already sees the new state.
    if (auto d = delegate()) ((*d).*call)(*this);
    ns::NotificationCenter::defaultCenter().post(notification, ns::objectIdentity(this));
}

void Application::resignActive() {
    if (terminated_ || state_ != ApplicationState::Active) return;
    moveTo(ApplicationState::Inactive, &ApplicationDelegate::applicationWillResignActive,
           kWillResignActiveNotification);
}

void Application::enterBackground() {
    if (terminated_) return;
    resignActive();
    // A background app stays put here. From active, the app passes through inactive and gets two
    // delegate calls and two notifications.
    if (state_ != ApplicationState::Inactive) return;
    moveTo(ApplicationState::Background, &ApplicationDelegate::applicationDidEnterBackground,
           kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
    if (terminated_ || state_ != ApplicationState::Background) return;
    moveTo(ApplicationState::Inactive, &ApplicationDelegate::applicationWillEnterForeground,
           kWillEnterForegroundNotification);
}

void Application::becomeActive() {
    if (terminated_) return;
    enterForeground();
    // From the background this gives will-enter-foreground and then did-become-active; an app that
    // is already active gets neither.
    if (state_ != ApplicationState::Inactive) return;
    moveTo(ApplicationState::Active, &ApplicationDelegate::applicationDidBecomeActive, kDidBecomeActiveNotification);
}

void Application::terminate() {
    if (terminated_) return;
    enterBackground();
    terminated_ = true;
    // enterBackground always leaves the app in the background, so will-terminate is reported
    // there. terminated_ is already set, so lifecycle calls made from the delegate are ignored.
    moveTo(state_, &ApplicationDelegate::applicationWillTerminate, kWillTerminateNotification);
}

void Application::addAlert(const std::shared_ptr<AlertView>& alert) {
    // An alert that is already shown is not added twice.
    if (std::find(alerts_.begin(), alerts_.end(), alert) != alerts_.end()) return;
    alerts_.push_back(alert);
    // A finger on the app's windows lets go: from now on the alert takes the touches.
    for (const auto& window : windows()) window->sendTouchCancelled();
    showLastAlert();
}

void Application::removeAlert(const AlertView* alert) {
    // Matched by address, so the alert can remove itself through a plain pointer.
    std::erase_if(alerts_, [alert](const auto& a) { return a.get() == alert; });
    showLastAlert();
}

// The window is kept after the last alert goes, hidden, but reported as nothing.
std::shared_ptr<Window> Application::alertWindow() const { return alerts_.empty() ? nullptr : alertWindow_; }

// The phone shows one alert at a time, the newest; the one below comes back when it goes.
void Application::showLastAlert() {
    const auto overlay = alerts_.empty() ? nullptr : alerts_.back()->overlayView();
    if (alertWindow_) {
        const auto shown = alertWindow_->subviews();
        for (const auto& view : shown) {
            // Older alerts' overlays leave the window but stay owned by their alerts, so each
            // comes back when the alerts above it are dismissed.
            if (view != overlay) view->removeFromSuperview();
        }
    }
    if (!overlay) {
        if (alertWindow_) {
            // Touches in progress are cancelled before the window hides, so none is left hanging.
            alertWindow_->sendTouchCancelled();
            alertWindow_->setHidden(true);
        }
        return;
    }
    // The frame is set on every call so the window follows the screen's current bounds.
    if (!alertWindow_) alertWindow_ = std::make_shared<Window>(Screen::mainScreen().bounds());
    alertWindow_->setFrame(Screen::mainScreen().bounds());
    alertWindow_->setHidden(false);
    overlay->setFrame(alertWindow_->bounds());
    // An overlay that is already in the window is not added again.
    if (overlay->superview() != alertWindow_) alertWindow_->addSubview(overlay);
    // Laid out at once, so the buttons are where they are drawn before the first frame.
    alertWindow_->layoutIfNeeded();
}

Size Application::measureText(const std::string& text, const Font& font, double width) const {
    // Empty text measures zero, even when a measure is installed.
    if (text.empty()) return {};
    if (measure_) return measure_(text, font, width);
    // About half an em per character and 1.2 em per line.
    const auto characters = std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    const double lineWidth = static_cast<double>(characters) * font.pointSize * 0.55;
    // A width of 0 or less means no wrapping: the text stays on one line.
    const double lines = width > 0 ? std::max(1.0, std::ceil(lineWidth / width)) : 1;
    return {width > 0 ? std::min(lineWidth, width) : lineWidth, lines * font.pointSize * 1.2};
}

}  // namespace ui
