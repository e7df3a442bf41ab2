#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"

namespace ui {

class AlertView;
class ViewController;
class Window;

// The running application: its windows and key window, the status bar, the alerts on screen
// and the hook that opens addresses in other apps. The last responder of the chain.
class Application : public Responder {
public:
    static Application& sharedApplication();
    // Tests start from a fresh application (no windows, no alerts, status bar shown).
    static void resetSharedApplication();

    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";

    std::shared_ptr<Window> keyWindow() const { return keyWindow_.lock(); }
    void setKeyWindow(const std::shared_ptr<Window>& window);
    // Windows that have been made key or visible and still exist, oldest first.
    std::vector<std::shared_ptr<Window>> windows() const;

    // Showing or hiding the status bar posts the did-change-status-bar-frame notification on the
    // default centre with the application as the object, so bars below it can follow.
    static constexpr const char* kDidChangeStatusBarFrameNotification = "UIApplicationDidChangeStatusBarFrameNotification";
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden, bool animated = false);
    static constexpr double kStatusBarHeight = 20;

    // The app is about to leave the foreground: posts the will-resign-active notification on
    // the default centre with the application as the object.
    void willResignActive();
    void didBecomeActive();

    // Opening an address in another app goes through the hook; without one nothing opens.
    using OpenURLHandler = std::function<bool(const std::string& url)>;
    void setOpenURLHandler(OpenURLHandler handler) { openURL_ = std::move(handler); }
    bool openURL(const std::string& url) const { return openURL_ ? openURL_(url) : false; }
    bool canOpenURL(const std::string& url) const { return static_cast<bool>(openURL_) && !url.empty(); }

    // Alerts on screen, oldest first; the last one takes the touches.
    const std::vector<std::shared_ptr<AlertView>>& visibleAlerts() const { return alerts_; }

    // The main bundle's interface files by name: each makes a new controller per identifier.
    using ControllerFactory = std::function<std::shared_ptr<ViewController>()>;
    using InterfaceFile = std::map<std::string, ControllerFactory>;
    void registerInterfaceFile(const std::string& name, InterfaceFile scenes) { interfaceFiles_[name] = std::move(scenes); }
    const InterfaceFile* interfaceFile(const std::string& name) const {
        const auto it = interfaceFiles_.find(name);
        return it == interfaceFiles_.end() ? nullptr : &it->second;
    }

private:
    friend class AlertView;
    friend class Window;
    void addAlert(const std::shared_ptr<AlertView>& alert);
    void removeAlert(const AlertView* alert);
    void addWindow(const std::shared_ptr<Window>& window);

    std::weak_ptr<Window> keyWindow_;
    std::vector<std::weak_ptr<Window>> windows_;
    bool statusBarHidden_ = false;
    OpenURLHandler openURL_;
    std::vector<std::shared_ptr<AlertView>> alerts_;
    std::map<std::string, InterfaceFile> interfaceFiles_;
};

}  // namespace ui
