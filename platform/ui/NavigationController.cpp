/*
 * Implements a stack of screens under a navigation bar. loadView builds a screen-sized view with
 * the bar on top and installs the top screen. The view's layoutSubviews calls layoutContent, which
 * moves the bar to suit the status bar and refits the top screen. Push and pop install the
 * incoming screen below the bar and run appearance transitions while the controller is on screen.
 * A completion removes the outgoing view, either after the slide or on a later main run loop turn.
 * adjusted_ lists the screens whose scroll insets are already set, so each one is adjusted only
 * once.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"

namespace ui {

namespace {

// The controller's view lays its content out whenever the view tree is laid out.
class NavigationView : public View {
public:
    // The raw controller pointer is cleared through forget by the controller's destructor, so a
    // later layout never calls a destroyed controller.
    NavigationView(const Rect& frame, NavigationController* owner) : View(frame), owner_(owner) {}
    void layoutSubviews() override {
        if (owner_) owner_->layoutContent();
    }
    void forget() { owner_ = nullptr; }

private:
    NavigationController* owner_;
};

bool statusBarHidden() { return Application::sharedApplication().isStatusBarHidden(); }

// Under a visible status bar the bar's background reaches up behind it, so content scrolled
// under the bars never shows in the status bar's strip.
BarPosition topBarPosition() { return statusBarHidden() ? BarPosition::Top : BarPosition::TopAttached; }

// The bar sits right under the status bar, or at the very top while it is hidden.
Rect barFrame(double width) {
    // Y is 0 while the status bar is hidden and the status bar's height otherwise; the height is
    // always the bar's.
    return {0, statusBarHidden() ? 0 : Application::kStatusBarHeight, width, NavigationBar::kHeight};
}

}  // namespace

NavigationController::~NavigationController() {
    // Removes the status-bar observer added in loadView.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    if (isViewLoaded()) {
        // The cast yields null if the view is not a NavigationView, and then nothing is forgotten.
        if (auto* v = dynamic_cast<NavigationView*>(view().get())) v->forget();
    }
}

std::shared_ptr<NavigationController> NavigationController::initWithRootViewController(
    const std::shared_ptr<ViewController>& root) {
    auto nav = std::make_shared<NavigationController>();
    if (root) {
        nav->stack_.push_back(root);
        // With a null root the stack starts empty.
        root->setParent(nav);
    }
    return nav;
}

const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
    // view() is called first because bar_ is created by loadView.
    view();
    return bar_;
}

void NavigationController::loadView() {
    const Rect screen = Screen::mainScreen().bounds();
    auto v = std::make_shared<NavigationView>(screen, this);
    v->setBackgroundColor(Color::whiteColor());
    bar_ = std::make_shared<NavigationBar>(barFrame(screen.width()));
    bar_->setBarPosition(topBarPosition());
    v->addSubview(bar_);
    setView(v);
    std::weak_ptr<View> weakView = v;
    ns::NotificationCenter::defaultCenter().addObserver(
        this, std::string(Application::kDidChangeStatusBarFrameNotification), nullptr, [weakView](const ns::Notification&) {
            // The view is captured weakly, so the observer keeps it from nothing. It only requests
            // a layout, and layoutContent moves the bar during that pass.
            if (auto view = weakView.lock()) view->setNeedsLayout();
        });
    // Runs after setView, so the calls to view() inside install reach the new view.
    if (auto top = topViewController()) install(top);
}

void NavigationController::install(const std::shared_ptr<ViewController>& controller) {
    auto content = controller->view();
    content->setFrame(view()->bounds());
    // The bar is the last subview here, so inserting at size() - 1 puts the content directly
    // beneath it.
    view()->insertSubview(content, view()->subviews().size() - 1);  // below the bar
    adjustInsets(controller);
    bar_->setTitle(controller->title());
}

void NavigationController::adjustInsets(const std::shared_ptr<ViewController>& controller) {
    if (!controller->automaticallyAdjustsScrollViewInsets()) return;
    // Screens that opt out, or that were already adjusted, are skipped, so repeated layouts never
    // reset an inset that was set earlier.
    if (std::find(adjusted_.begin(), adjusted_.end(), controller.get()) != adjusted_.end()) return;
    auto content = controller->view();
    auto scroll = std::dynamic_pointer_cast<ScrollView>(content);
    // Falls back to the first subview when the screen's view is not itself a scroll view.
    if (!scroll && !content->subviews().empty()) scroll = std::dynamic_pointer_cast<ScrollView>(content->subviews().front());
    if (!scroll) return;
    // The screen is recorded only once a scroll view is found, so a screen without one is tried
    // again at the next layout.
    adjusted_.push_back(controller.get());
    EdgeInsets inset = scroll->contentInset();
    // The top inset is replaced, not added to: it becomes 20 + 44 = 64.
    inset.top = kTopBarsHeight;
    scroll->setContentInset(inset);
    // An unscrolled view moves to y = -64 so its content starts just below the bars; any other
    // offset is kept.
    if (scroll->contentOffset().y == 0) scroll->setContentOffset({scroll->contentOffset().x, -kTopBarsHeight});
}

void NavigationController::layoutContent() {
    if (!isViewLoaded()) return;
    const Rect b = view()->bounds();
    bar_->setFrame(barFrame(b.width()));
    bar_->setBarPosition(topBarPosition());
    // Only a top screen whose view is already loaded is refitted.
    if (auto top = topViewController(); top && top->isViewLoaded()) {
        top->view()->setFrame(b);
        adjustInsets(top);
        bar_->setTitle(top->title());
    }
}

void NavigationController::titleDidChange() {
    if (bar_) {
        if (auto top = topViewController()) bar_->setTitle(top->title());
    }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
    // A null controller, or one already on the stack, is ignored.
    if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end()) return;
    auto previous = topViewController();
    stack_.push_back(controller);
    controller->setParent(std::static_pointer_cast<ViewController>(shared_from_this()));
    // Before the view loads only the stack changes; loadView installs the top screen later.
    if (!isViewLoaded()) return;
    const bool shown = isAppeared();
    if (shown && previous) previous->beginAppearanceTransition(false, animated);
    if (shown) controller->beginAppearanceTransition(true, animated);
    install(controller);
    // Holds both controllers until it runs, keeping them alive through the animation or the
    // deferred call.
    auto finish = [previous, controller, shown](bool) {
        if (previous && previous->isViewLoaded()) previous->view()->removeFromSuperview();
        if (shown && previous) previous->endAppearanceTransition();
        if (shown) controller->endAppearanceTransition();
    };
    if (animated) {
        auto content = controller->view();
        const Point c = content->center();
        // The new screen starts one width to the right. With width 320 and centre x 160, it starts
        // at x 480 and slides back to 160.
        content->setCenter({c.x + content->bounds().width(), c.y});
        View::animateWithDuration(kPushSeconds, [&] { content->setCenter(c); }, finish);
    } else {
        // Without animation, finish is deferred to the main run loop, so the previous view is
        // removed after this call returns.
        ns::RunLoop::main().perform([finish] { finish(true); });
    }
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
    // The root is never popped; with fewer than two screens nothing changes and null is returned.
    if (stack_.size() < 2) return nullptr;
    auto leaving = stack_.back();
    stack_.pop_back();
    auto top = stack_.back();
    // If the view is not loaded, only the stack changes.
    if (!isViewLoaded()) return leaving;
    const bool shown = isAppeared();
    if (shown) {
        leaving->beginAppearanceTransition(false, animated);
        top->beginAppearanceTransition(true, animated);
    }
    install(top);
    // install put the revealed screen under the bar, so the leaving view is raised to cover it
    // while it slides, and then the bar is raised back above both.
    view()->bringSubviewToFront(leaving->view());
    view()->bringSubviewToFront(bar_);
    auto finish = [leaving, top, shown](bool) {
        leaving->view()->removeFromSuperview();
        if (shown) {
            leaving->endAppearanceTransition();
            top->endAppearanceTransition();
        }
    };
    if (animated) {
        auto content = leaving->view();
        const Point c = content->center();
        // Slides the leaving view one width to the right before finish removes it.
        View::animateWithDuration(kPushSeconds, [&] { content->setCenter({c.x + content->bounds().width(), c.y}); }, finish);
    } else {
        ns::RunLoop::main().perform([finish] { finish(true); });
    }
    return leaving;
}

void NavigationController::viewWillAppear(bool animated) {
    // The controller's own appearance events are forwarded only to the top screen.
    if (auto top = topViewController()) top->beginAppearanceTransition(true, animated);
}

void NavigationController::viewDidAppear(bool) {
    if (auto top = topViewController()) top->endAppearanceTransition();
}

void NavigationController::viewWillDisappear(bool animated) {
    if (auto top = topViewController()) top->beginAppearanceTransition(false, animated);
}

void NavigationController::viewDidDisappear(bool) {
    if (auto top = topViewController()) top->endAppearanceTransition();
}

}  // namespace ui
