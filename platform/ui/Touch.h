#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"

namespace ui {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

// One finger (or the mouse) from press to release. Locations are kept in the window's
// coordinates and converted on demand.
class Touch {
public:
    TouchPhase phase() const { return phase_; }
    ns::Nanos timestamp() const { return timestamp_; }
    int tapCount() const { return tapCount_; }
    std::shared_ptr<View> view() const { return view_.lock(); }
    std::shared_ptr<Window> window() const { return window_.lock(); }
    Point locationInWindow() const { return location_; }
    // In the view's bounds coordinates; a null view answers window coordinates.
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
    const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

private:
    friend class Window;
    friend class GestureRecognizer;
    Point convert(Point windowPoint, const View* view) const;

    TouchPhase phase_ = TouchPhase::Began;
    ns::Nanos timestamp_ = 0;
    int tapCount_ = 1;
    Point location_;
    Point previous_;
    std::weak_ptr<View> view_;
    std::weak_ptr<Window> window_;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
    bool viewCancelled_ = false;  // a recognizer took the touch over; the view saw touchesCancelled
};

class Event {
public:
    explicit Event(ns::Nanos timestamp, TouchSet touches = {}) : timestamp_(timestamp), touches_(std::move(touches)) {}
    ns::Nanos timestamp() const { return timestamp_; }
    const TouchSet& allTouches() const { return touches_; }

private:
    ns::Nanos timestamp_;
    TouchSet touches_;
};

}  // namespace ui
