#pragma once

#include <memory>
#include <vector>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

// A stack of screens under a 20-point status bar and a 44-point bar with the top screen's
// title. Screens' views fill the whole controller's view and lie under the bars; a scroll
// view that is a screen's view or its first subview gets the bars' height as its top inset.
// When the status bar hides or shows, the bar moves up to the top or back under it at the next
// layout; the screens' insets stay as they were first set, so nothing scrolls.
class NavigationController : public ViewController {
public:
    static std::shared_ptr<NavigationController> initWithRootViewController(const std::shared_ptr<ViewController>& root);
    NavigationController() = default;
    ~NavigationController() override;

    const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
    std::shared_ptr<ViewController> topViewController() const { return stack_.empty() ? nullptr : stack_.back(); }
    const std::shared_ptr<NavigationBar>& navigationBar();

    void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
    std::shared_ptr<ViewController> popViewControllerAnimated(bool animated);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // The top of the content area: status bar and bar.
    static constexpr double kTopBarsHeight = 20 + NavigationBar::kHeight;
    static constexpr double kPushSeconds = 0.35;

    // Lays the bar and the top screen out again (the view does this on every layout pass).
    void layoutContent();

protected:
    void titleDidChange() override;

private:
    void install(const std::shared_ptr<ViewController>& controller);
    void adjustInsets(const std::shared_ptr<ViewController>& controller);

    std::vector<std::shared_ptr<ViewController>> stack_;
    std::shared_ptr<NavigationBar> bar_;
    std::vector<const ViewController*> adjusted_;
};

}  // namespace ui
