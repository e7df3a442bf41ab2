#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace ui {

class AlertView;
class ApplicationDelegate;
class ViewController;
class Window;

enum class ApplicationState { Active = 0, Inactive = 1, Background = 2 };

// The running application: its windows and key window, its place in the foreground or the
// background, the status bar, the alerts on screen and the hook that opens addresses in other
// apps. The last responder of the chain.
class Application : public Responder {
public:
    static Application& sharedApplication();
    // Tests start from a fresh application (no windows, no alerts, status bar shown, inactive).
    static void resetSharedApplication();

    static constexpr const char* kWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
    static constexpr const char* kDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
    static constexpr const char* kDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
    static constexpr const char* kWillEnterForegroundNotification = "UIApplicationWillEnterForegroundNotification";
    static constexpr const char* kWillTerminateNotification = "UIApplicationWillTerminateNotification";

    // Held weakly; whoever launches the app keeps it.
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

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

    // Inactive while launching, until the app is first made active.
    ApplicationState applicationState() const { return state_; }
    bool isTerminated() const { return terminated_; }
    // What the window reports, in the phone's terms. Each goes step by step through active,
    // inactive and background, skipping the steps the app has already taken; each step calls
    // the delegate and then posts its notification on the default centre with the application
    // as the object. After terminate nothing moves any more.
    void resignActive();     // active to inactive (focus lost)
    void enterBackground();  // resigns first; then to the background (minimised)
    void enterForeground();  // background to inactive
    void becomeActive();     // from the background through the foreground; then active
    void terminate();        // to the background as needed, then will-terminate, once

    // Opening an address in another app goes through the hook; without one nothing opens.
    using OpenURLHandler = std::function<bool(const std::string& url)>;
    void setOpenURLHandler(OpenURLHandler handler) { openURL_ = std::move(handler); }
    bool openURL(const std::string& url) const { return openURL_ ? openURL_(url) : false; }
    bool canOpenURL(const std::string& url) const { return static_cast<bool>(openURL_) && !url.empty(); }

    // Alerts on screen, oldest first; the last one shows and takes the touches.
    const std::vector<std::shared_ptr<AlertView>>& visibleAlerts() const { return alerts_; }
    // The window above all others that shows the last alert over the dimmed screen; nothing
    // while no alert shows. Pointer and keyboard input go to it instead of the app's windows.
    std::shared_ptr<Window> alertWindow() const;

    // Measures text wrapped to a width, for layout; without a measure installed (the renderer
    // has one) an estimate from the font size stands in.
    using TextMeasure = std::function<Size(const std::string& text, const Font& font, double width)>;
    void setTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }
    Size measureText(const std::string& text, const Font& font, double width) const;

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
    void showLastAlert();
    using DelegateCall = void (ApplicationDelegate::*)(Application&);
    void moveTo(ApplicationState state, DelegateCall call, const char* notification);

    std::weak_ptr<ApplicationDelegate> delegate_;
    ApplicationState state_ = ApplicationState::Inactive;
    bool terminated_ = false;
    std::weak_ptr<Window> keyWindow_;
    std::vector<std::weak_ptr<Window>> windows_;
    bool statusBarHidden_ = false;
    OpenURLHandler openURL_;
    std::vector<std::shared_ptr<AlertView>> alerts_;
    std::shared_ptr<Window> alertWindow_;
    TextMeasure measure_;
    std::map<std::string, InterfaceFile> interfaceFiles_;
};

}  // namespace ui
