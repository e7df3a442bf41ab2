/*
 * Serves as a root view that shows its root controller's view and feeds it input. Touches are
 * modelled as one touch at a time: the began phase hit-tests the view, counts repeated taps and
 * collects gesture recognizers, and every later phase delivers to those recognizers and then to
 * the hit view. Text and delete go to the first responder found in the subviews, and wheel
 * scrolling goes to the nearest ScrollView above the hit view.
 */
#include "platform/ui/Window.h"

#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window(const Rect& frame) : View(frame) {}

std::shared_ptr<Window> Window::create() { return std::make_shared<Window>(Screen::mainScreen().bounds()); }

void Window::makeKeyAndVisible() {
    setHidden(false);
    // The window becomes the key window on every call, but the root view is installed only on the
    // first.
    Application::sharedApplication().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
    if (!shown_) {
        shown_ = true;
        installRootView();
    }
}

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow().get() == this; }

Responder* Window::nextResponder() const { return &Application::sharedApplication(); }

void Window::setRootViewController(const std::shared_ptr<ViewController>& controller) {
    // Setting the same controller again does nothing.
    if (controller == rootViewController_) return;
    // Only a shown window has put its root controller's view in.
    if (shown_ && rootViewController_ && rootViewController_->isViewLoaded()) {
        // The disappear begin and end run back to back, because the removal is immediate.
        rootViewController_->beginAppearanceTransition(false);
        rootViewController_->view()->removeFromSuperview();
        rootViewController_->endAppearanceTransition();
    }
    rootViewController_ = controller;
    // An unshown window installs the root on its first makeKeyAndVisible.
    if (shown_) installRootView();
}

void Window::installRootView() {
    const auto controller = rootViewController_;
    if (!controller) return;
    auto view = controller->view();
    // The frame is set before insertion, so the view is in place when it joins the window.
    view->setFrame(bounds());
    controller->beginAppearanceTransition(true);
    // Index 0 puts the root view behind every other subview, such as presented views.
    insertSubview(view, 0);
    // The phone shows the first screen on a later pass of the loop; so do we.
    std::weak_ptr<ViewController> weak = controller;
    // The weak capture means a controller released before the next turn gets no did-appear.
    ns::RunLoop::main().perform([weak] {
        if (auto vc = weak.lock()) vc->endAppearanceTransition();
    });
}

void Window::layoutSubviews() {
    // This keeps the root view filling the window after each layout.
    if (rootViewController_ && rootViewController_->isViewLoaded()) rootViewController_->view()->setFrame(bounds());
}

std::vector<std::shared_ptr<GestureRecognizer>> Window::recognizersFor(const std::shared_ptr<View>& hit) const {
    std::vector<std::shared_ptr<GestureRecognizer>> out;
    // The hit view's recognizers come first, then those of each ancestor up to the window. A null
    // hit yields none.
    for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            // A control keeps its own default gesture (a button's tap, a slider's drag) from a
            // recognizer further up.
            if (v != hit && !hit->gestureRecognizerShouldBegin(*r)) continue;
            out.push_back(r);
        }
    }
    return out;
}

void Window::sendTouchBegan(Point p) {
    // Only one touch is tracked, so a new touch first cancels the old one.
    if (touch_) sendTouchCancelled();
    const ns::Nanos now = ns::RunLoop::main().now();
    touch_ = std::make_shared<Touch>();
    touch_->phase_ = TouchPhase::Began;
    touch_->timestamp_ = now;
    touch_->location_ = touch_->previous_ = p;
    touch_->window_ = std::static_pointer_cast<Window>(shared_from_this());
    // A negative time means there was no earlier tap. For example, a touch within
    // kMultipleTapInterval of the last end and 20 points from it gets tapCount = last + 1; at 50
    // points it restarts at 1.
    const bool repeat = lastTapTime_ >= 0 && now - lastTapTime_ <= kMultipleTapInterval &&
                        std::hypot(p.x - lastTapLocation_.x, p.y - lastTapLocation_.y) <= 45;
    touch_->tapCount_ = repeat ? lastTapCount_ + 1 : 1;
    const Event probe(now, {touch_});
    auto hit = hitTest(p, &probe);
    touch_->view_ = hit;
    // The recognizer set is fixed for the life of the touch.
    for (const auto& r : recognizersFor(hit)) touch_->recognizers_.push_back(r);
    deliver(TouchPhase::Began);
}

void Window::sendTouchMoved(Point p) {
    // A move or end with no active touch is ignored.
    if (!touch_) return;
    touch_->previous_ = touch_->location_;
    touch_->location_ = p;
    touch_->timestamp_ = ns::RunLoop::main().now();
    touch_->phase_ = TouchPhase::Moved;
    deliver(TouchPhase::Moved);
}

void Window::sendTouchEnded(Point p) {
    if (!touch_) return;
    touch_->previous_ = touch_->location_;
    touch_->location_ = p;
    touch_->timestamp_ = ns::RunLoop::main().now();
    touch_->phase_ = TouchPhase::Ended;
    // Only ended touches count as taps for the next touch's repeat check; a cancellation leaves
    // the old record.
    lastTapTime_ = touch_->timestamp_;
    lastTapLocation_ = p;
    lastTapCount_ = touch_->tapCount_;
    deliver(TouchPhase::Ended);
}

void Window::sendTouchCancelled() {
    if (!touch_) return;
    touch_->timestamp_ = ns::RunLoop::main().now();
    touch_->phase_ = TouchPhase::Cancelled;
    deliver(TouchPhase::Cancelled);
}

void Window::deliver(TouchPhase phase) {
    // This copy keeps the touch alive after touch_ is reset, which also lets a handler start a new
    // touch.
    auto touch = touch_;
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) touch_.reset();
    const TouchSet touches{touch};
    const Event event(touch->timestamp_, touches);
    for (const auto& weak : touch->recognizers_) {
        auto r = weak.lock();
        // Recognizers freed since the began phase are skipped.
        if (!r) continue;
        switch (phase) {
            case TouchPhase::Began: r->deliverBegan(touches, event); break;
            case TouchPhase::Moved: r->deliverMoved(touches, event); break;
            case TouchPhase::Ended: r->deliverEnded(touches, event); break;
            default: r->deliverCancelled(touches, event); break;
        }
    }
    auto view = touch->view();
    // The view hears nothing once the touch is flagged viewCancelled_ or its view is gone.
    if (!view || touch->viewCancelled_) return;
    switch (phase) {
        case TouchPhase::Began: view->touchesBegan(touches, event); break;
        case TouchPhase::Moved: view->touchesMoved(touches, event); break;
        case TouchPhase::Ended: view->touchesEnded(touches, event); break;
        default: view->touchesCancelled(touches, event); break;
    }
}

namespace {

std::shared_ptr<View> findFirstResponder(const std::shared_ptr<View>& view) {
    // A hidden view hides its whole subtree from the search.
    if (!view || view->isHidden()) return nullptr;
    if (view->isFirstResponder()) return view;
    for (const auto& sub : view->subviews()) {
        if (auto found = findFirstResponder(sub)) return found;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<View> Window::firstResponder() const {
    // The search starts at the subviews, so the window itself is never returned.
    for (const auto& sub : subviews()) {
        if (auto found = findFirstResponder(sub)) return found;
    }
    return nullptr;
}

bool Window::sendText(const std::string& text) {
    auto responder = firstResponder();
    // With no first responder, the text is dropped and false is returned.
    if (!responder) return false;
    responder->insertText(text);
    return true;
}

bool Window::sendDeleteBackward() {
    auto responder = firstResponder();
    if (!responder) return false;
    responder->deleteBackward();
    return true;
}

bool Window::sendScrollWheel(Point p, double dx, double dy) {
    // p is in window coordinates, and the hit test runs without an event. The first ScrollView at
    // or above the hit view takes the scroll.
    for (auto v = hitTest(p, nullptr); v; v = v->superview()) {
        if (auto scroll = std::dynamic_pointer_cast<ScrollView>(v)) {
            scroll->scrollByWheel(dx, dy);
            return true;
        }
    }
    return false;
}

}  // namespace ui
