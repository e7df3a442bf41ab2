/*
 * Implements lazy view loading, the appearance state machine and full-screen modal presentation. A
 * controller links to its view both ways, clearing the view's back pointer only when it still
 * points to this controller. Presentation sets presented_ and presenting_ at once, drives begin
 * transitions on both controllers, and finishes with end transitions and the completion, either
 * after the slide animation or on a later run-loop turn.
 */
#include "platform/ui/ViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::~ViewController() {
    // The view may since have been claimed by another controller, so its back pointer is cleared
    // only if it still refers to this one.
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
}

void ViewController::viewDestroyed(View* view) {
    if (view_.get() == view) view_.reset();
}

std::shared_ptr<View> ViewController::view() {
    // Loading runs whenever no view is held, so after the view is reset it loads again and
    // viewDidLoad repeats.
    if (!view_) {
        loadView();
        // An overridden loadView that sets no view still gets a plain screen-sized view.
        if (!view_) setView(std::make_shared<View>(Screen::mainScreen().bounds()));
        viewDidLoad();
    }
    return view_;
}

void ViewController::loadView() {
    auto v = std::make_shared<View>(Screen::mainScreen().bounds());
    v->setBackgroundColor(Color::whiteColor());
    setView(v);
}

void ViewController::setView(std::shared_ptr<View> view) {
    // When the same view is set again, its back pointer is cleared and then restored.
    if (view_ && view_->viewController_ == this) view_->viewController_ = nullptr;
    view_ = std::move(view);
    if (view_) view_->viewController_ = this;
}

void ViewController::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    // The cast to the base class reaches titleDidChange, which is protected and possibly
    // overridden as non-public.
    if (auto nav = navigationController()) static_cast<ViewController&>(*nav).titleDidChange();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
    // The walk starts at the parent, so a navigation controller never finds itself.
    for (auto p = parent_.lock(); p; p = p->parent_.lock()) {
        if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
    }
    return nullptr;
}

Responder* ViewController::nextResponder() const {
    // The chain continues at the view's superview, not at the parent controller. It ends when the
    // view is unloaded or detached.
    if (view_ && view_->superview_) return view_->superview_;
    return nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    // The animated flag is stored even when no transition starts, and the later did-call reports
    // it.
    appearanceAnimated_ = animated;
    // A repeated request in the same direction is ignored. For example, two appearing begins give
    // one viewWillAppear. Reversing direction mid-transition is allowed.
    if (appearing && appearance_ != Appearance::Appeared && appearance_ != Appearance::Appearing) {
        appearance_ = Appearance::Appearing;
        viewWillAppear(animated);
    } else if (!appearing && appearance_ != Appearance::Disappeared && appearance_ != Appearance::Disappearing) {
        appearance_ = Appearance::Disappearing;
        viewWillDisappear(animated);
    }
}

void ViewController::endAppearanceTransition() {
    // An end without a pending begin does nothing.
    if (appearance_ == Appearance::Appearing) {
        appearance_ = Appearance::Appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::Disappearing) {
        appearance_ = Appearance::Disappeared;
        viewDidDisappear(appearanceAnimated_);
    }
}

void ViewController::presentViewController(const std::shared_ptr<ViewController>& controller, bool animated,
                                           Completion completion) {
    if (!controller || presented_ || controller.get() == this) return;
    // The presenter's own view is not loaded just to find a window.
    std::shared_ptr<Window> window = isViewLoaded() ? view_->window() : nullptr;
    if (!window) window = Application::sharedApplication().keyWindow();
    // With no window, nothing is presented and the completion never runs.
    if (!window) return;
    presented_ = controller;
    // Both links are set before loading, so the presented controller's viewDidLoad already sees
    // its presenter.
    controller->presenting_ = weak_from_this();
    auto shown = controller->view();
    const Rect screen = window->bounds();
    shown->setFrame(screen);
    beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // The view is added last, so it sits on top of everything in the window.
    window->addSubview(shown);
    auto self = shared_from_this();
    // The lambda holds both controllers strongly until the transition finishes.
    auto finish = [self, controller, completion](bool) {
        self->endAppearanceTransition();
        controller->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        // The view starts one screen height below its place. For example, on a 320x480 screen it
        // starts at (160,720) and slides to (160,240).
        shown->setCenter({screen.midX(), screen.midY() + screen.height()});
        View::animateWithDuration(kPresentSeconds, [&] { shown->setCenter(screen.center()); }, finish);
    } else {
        ns::RunLoop::main().perform([finish] { finish(true); });
    }
}

void ViewController::dismissViewControllerAnimated(bool animated, Completion completion) {
    // With nothing presented, the request goes to this controller's presenter, which dismisses
    // this one. A controller that neither presents nor is presented does nothing and never runs
    // the completion.
    if (!presented_) {
        if (auto presenter = presentingViewController()) presenter->dismissViewControllerAnimated(animated, std::move(completion));
        return;
    }
    auto controller = presented_;
    // Both links are cleared at once, while the view leaves the window only when the transition
    // finishes.
    presented_.reset();
    controller->presenting_.reset();
    controller->beginAppearanceTransition(false, animated);
    beginAppearanceTransition(true, animated);
    auto self = shared_from_this();
    auto shown = controller->view();
    auto finish = [self, controller, shown, completion](bool) {
        shown->removeFromSuperview();
        controller->endAppearanceTransition();
        self->endAppearanceTransition();
        if (completion) completion();
    };
    if (animated) {
        const Point c = shown->center();
        // The view slides down by its own height from wherever it now is.
        View::animateWithDuration(kPresentSeconds, [&] { shown->setCenter({c.x, c.y + shown->bounds().height()}); }, finish);
    } else {
        ns::RunLoop::main().perform([finish] { finish(true); });
    }
}

}  // namespace ui
