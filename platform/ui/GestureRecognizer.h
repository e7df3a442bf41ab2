#pragma once

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Touch.h"

namespace ui {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };

// Watches the touches that land in its view (or the view's subviews) before the view does,
// and calls its targets when it recognizes its gesture. A recognizer that must wait for
// another one to fail holds its recognition back until the other fails, and fails itself
// when the other recognizes.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    GestureRecognizer() = default;
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // A target-action pair; the same target and action name registered twice count once.
    void addTarget(const void* target, const std::string& action, Action callback);
    void removeTarget(const void* target, const std::string& action);
    // An anonymous action.
    void addTarget(Action callback);

    std::shared_ptr<View> view() const { return view_.lock(); }
    GestureState state() const { return state_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
    void setCancelsTouchesInView(bool c) { cancelsTouchesInView_ = c; }
    // This recognizer recognizes only once `other` has failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other);
    // Whether it holds a recognition back until a required recognizer decides.
    bool isWaitingForFailure() const { return pending_.has_value(); }

    // Where the gesture is, in the view's coordinates: the last touch's location.
    virtual Point locationInView(const View* view) const;

    // Called by the window with the touches of this recognizer.
    void deliverBegan(const TouchSet& touches, const Event& event);
    void deliverMoved(const TouchSet& touches, const Event& event);
    void deliverEnded(const TouchSet& touches, const Event& event);
    void deliverCancelled(const TouchSet& touches, const Event& event);

protected:
    virtual void touchesBegan(const TouchSet& touches, const Event& event) {}
    virtual void touchesMoved(const TouchSet& touches, const Event& event) {}
    virtual void touchesEnded(const TouchSet& touches, const Event& event) {}
    virtual void touchesCancelled(const TouchSet& touches, const Event& event) { setState(GestureState::Failed); }
    // Back to Possible once a gesture is over; subclasses clear their own tracking.
    virtual void reset() {}
    // Ended or Began recognizes (and may be held back); Changed and Cancelled follow a Began.
    void setState(GestureState state);
    const TouchSet& activeTouches() const { return touches_; }

private:
    friend class View;
    struct Target {
        const void* target;
        std::string action;
        Action callback;
    };

    void setView(std::weak_ptr<View> view) { view_ = std::move(view); }
    bool accepting() const;
    void applyState(GestureState state);
    void sendActions();
    void cancelTouchesInView();
    bool mustWait() const;
    void requirementFailed();
    void requirementRecognized();
    void notifyDependents(GestureState state);
    void resetIfDone();

    std::weak_ptr<View> view_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    bool cancelsTouchesInView_ = true;
    std::vector<Target> targets_;
    std::vector<std::weak_ptr<GestureRecognizer>> required_;
    std::vector<std::weak_ptr<GestureRecognizer>> dependents_;
    std::optional<GestureState> pending_;
    TouchSet touches_;
    std::shared_ptr<Touch> lastTouch_;
    const Event* currentEvent_ = nullptr;
    bool involved_ = false;  // has seen touches since its last reset
};

}  // namespace ui
