/*
 * Holds a list of targets, each an address and action name with an event mask and a handler, and
 * sends to them from the touch callbacks. A touch runs touchesBegan, then any number of
 * touchesMoved, then touchesEnded or touchesCancelled. These update the highlighted, tracking and
 * inside flags, call the subclass tracking hooks and send the matching events. Only the first
 * touch of each set is read.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Touch.h"

namespace ui {

void Control::addTarget(const void* target, const std::string& action, ControlEvents events, Handler handler) {
    if (events == 0) return;
    for (auto& t : targets_) {
        // A repeated pair only gains bits: the handler given now is dropped and the first one
        // stays.
        if (t.target == target && t.action == action) {
            t.events |= events;
            return;
        }
    }
    targets_.push_back({target, action, events, std::move(handler)});
}

void Control::removeTarget(const void* target, const std::string& action, ControlEvents events) {
    for (auto& t : targets_) {
        if ((target && t.target != target) || (!action.empty() && t.action != action)) continue;
        t.events &= ~events;
    }
    // A target left with no events is removed, as when TouchDown is removed from one registered
    // for TouchDown alone.
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

ControlEvents Control::eventsForTarget(const void* target, const std::string& action) const {
    for (const auto& t : targets_) {
        if (t.target == target && t.action == action) return t.events;
    }
    return 0;
}

void Control::sendActionsForControlEvents(ControlEvents events) {
    auto keep = shared_from_this();  // an action may take the control out of its tree
    // Handlers run over a copy, so one that adds or removes targets does not disturb this loop;
    // targets removed meanwhile are still called this round.
    const auto targets = targets_;
    for (const auto& t : targets) {
        if ((t.events & events) && t.handler) t.handler(*this);
    }
}

ControlState Control::state() const {
    ControlState s = ControlStateBits::Normal;
    if (highlighted_) s |= ControlStateBits::Highlighted;
    if (!enabled_) s |= ControlStateBits::Disabled;
    if (selected_) s |= ControlStateBits::Selected;
    return s;
}

std::shared_ptr<View> Control::hitTest(Point p, const Event* event) {
    // A disabled control and its subviews get no touches.
    if (!enabled_) return nullptr;
    return View::hitTest(p, event);
}

bool Control::inside(const Touch& touch) const {
    return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(touch.locationInView(this));
}

void Control::touchesBegan(const TouchSet& touches, const Event&) {
    if (touches.empty() || !enabled_) return;
    const Touch& touch = *touches.front();
    touchInside_ = true;
    highlighted_ = true;
    tracking_ = beginTracking(touch);
    ControlEvents events = ControlEvent::TouchDown;
    if (touch.tapCount() > 1) events |= ControlEvent::TouchDownRepeat;
    sendActionsForControlEvents(events);
}

void Control::touchesMoved(const TouchSet& touches, const Event&) {
    if (touches.empty() || !enabled_) return;
    const Touch& touch = *touches.front();
    const bool wasInside = touchInside_;
    touchInside_ = inside(touch);
    highlighted_ = touchInside_;
    if (tracking_) tracking_ = continueTracking(touch);
    ControlEvents events = touchInside_ ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    if (touchInside_ && !wasInside) events |= ControlEvent::TouchDragEnter;
    if (!touchInside_ && wasInside) events |= ControlEvent::TouchDragExit;
    sendActionsForControlEvents(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event&) {
    if (touches.empty()) return;
    const Touch& touch = *touches.front();
    touchInside_ = inside(touch);
    if (tracking_) endTracking(touch);
    tracking_ = false;
    highlighted_ = false;
    // The flags above are reset even for a control disabled mid-touch; only the event is skipped.
    if (!enabled_) return;
    sendActionsForControlEvents(touchInside_ ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    touchInside_ = false;
}

void Control::touchesCancelled(const TouchSet&, const Event&) {
    if (tracking_) cancelTracking();
    tracking_ = false;
    highlighted_ = false;
    touchInside_ = false;
    // Sent even when the control is disabled.
    sendActionsForControlEvents(ControlEvent::TouchCancel);
}

}  // namespace ui
