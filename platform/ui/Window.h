#pragma once

#include <memory>
#include <string>

#include "platform/foundation/Clock.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

// The root of a view tree on screen. It turns pointer input (one finger or the mouse, in
// window coordinates) into touches: hit testing picks the view, the gesture recognizers of
// that view and its superviews see each touch first, then the view itself. Keyboard input goes
// to its first responder.
class Window : public View {
public:
    explicit Window(const Rect& frame);
    // A window the size of the main screen.
    static std::shared_ptr<Window> create();

    bool isWindow() const override { return true; }
    // Shows the window; its root controller's view is loaded and put in now, as on the phone,
    // where a window's first screen loads when the window is shown.
    void makeKeyAndVisible();
    bool isKeyWindow() const;

    std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
    // Puts the controller's view in the window, filling it, below anything shown over it; on a
    // window not yet shown, only once it is shown.
    void setRootViewController(const std::shared_ptr<ViewController>& controller);

    // Pointer input, stamped with the main run loop's clock. A press while another is down
    // cancels the earlier one first.
    void sendTouchBegan(Point p);
    void sendTouchMoved(Point p);
    void sendTouchEnded(Point p);
    void sendTouchCancelled();
    // A wheel step scrolls the innermost scroll view under the point; false when none.
    bool sendScrollWheel(Point p, double dx, double dy);
    bool hasActiveTouch() const { return static_cast<bool>(touch_); }

    // The shown view of this window's tree that holds the keyboard, or nothing.
    std::shared_ptr<View> firstResponder() const;
    // Keyboard input for the first responder ("\n" is the return key); false when no view
    // takes it.
    bool sendText(const std::string& text);
    bool sendDeleteBackward();

    // Taps closer together than this (in time, on the run loop's clock) raise the tap count.
    static constexpr ns::Nanos kMultipleTapInterval = ns::millis(350);

    Responder* nextResponder() const override;
    void layoutSubviews() override;

private:
    void installRootView();
    void deliver(TouchPhase phase);
    std::vector<std::shared_ptr<GestureRecognizer>> recognizersFor(const std::shared_ptr<View>& hit) const;

    std::shared_ptr<ViewController> rootViewController_;
    bool shown_ = false;
    std::shared_ptr<Touch> touch_;
    ns::Nanos lastTapTime_ = -1;
    Point lastTapLocation_;
    int lastTapCount_ = 0;
};

}  // namespace ui
