#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Responder.h"

namespace ui {

class NavigationController;
class View;

// Owns a screen's view, built on first use (loadView, then viewDidLoad), and hears when it
// appears and disappears. Presents other controllers full screen over its window.
class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    using Completion = std::function<void()>;

    ViewController() = default;
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    std::shared_ptr<View> view();
    bool isViewLoaded() const { return static_cast<bool>(view_); }
    void setView(std::shared_ptr<View> view);

    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void didReceiveMemoryWarning() {}
    virtual bool shouldAutorotate() const { return true; }

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);

    std::shared_ptr<NavigationController> navigationController() const;
    std::shared_ptr<ViewController> parentViewController() const { return parent_.lock(); }
    bool automaticallyAdjustsScrollViewInsets() const { return adjustsInsets_; }
    void setAutomaticallyAdjustsScrollViewInsets(bool a) { adjustsInsets_ = a; }

    // Full-screen modal presentation over the window of this controller's view (or the key
    // window): slides up over kPresentSeconds when animated; completion after it ends (next
    // turn when not animated). A controller presents one at a time.
    void presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                               Completion completion = nullptr);
    // Dismisses what this controller presents, or, when it presents nothing, itself.
    void dismissViewControllerAnimated(bool animated, Completion completion = nullptr);
    std::shared_ptr<ViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }

    static constexpr double kPresentSeconds = 0.4;

    // Appearance callbacks, driven by whoever shows or hides the view (window, navigation,
    // presentation); each will-call is matched by one did-call.
    void beginAppearanceTransition(bool appearing, bool animated = false);
    void endAppearanceTransition();
    bool isAppeared() const { return appearance_ == Appearance::Appeared; }

    Responder* nextResponder() const override;

protected:
    friend class NavigationController;
    virtual void titleDidChange() {}
    void setParent(const std::shared_ptr<ViewController>& parent) { parent_ = parent; }

private:
    friend class View;
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
    void viewDestroyed(View* view);

    std::shared_ptr<View> view_;
    std::optional<std::string> title_;
    std::weak_ptr<ViewController> parent_;
    std::shared_ptr<ViewController> presented_;
    std::weak_ptr<ViewController> presenting_;
    Appearance appearance_ = Appearance::Disappeared;
    bool appearanceAnimated_ = false;
    bool adjustsInsets_ = true;
};

}  // namespace ui
