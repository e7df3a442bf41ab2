#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// Control events, the phone's bit values.
using ControlEvents = std::uint32_t;
namespace ControlEvent {
constexpr ControlEvents TouchDown = 1u << 0;
constexpr ControlEvents TouchDownRepeat = 1u << 1;
constexpr ControlEvents TouchDragInside = 1u << 2;
constexpr ControlEvents TouchDragOutside = 1u << 3;
constexpr ControlEvents TouchDragEnter = 1u << 4;
constexpr ControlEvents TouchDragExit = 1u << 5;
constexpr ControlEvents TouchUpInside = 1u << 6;
constexpr ControlEvents TouchUpOutside = 1u << 7;
constexpr ControlEvents TouchCancel = 1u << 8;
constexpr ControlEvents ValueChanged = 1u << 12;
constexpr ControlEvents AllTouchEvents = 0x0FFFu;
constexpr ControlEvents AllEvents = 0xFFFFFFFFu;
}  // namespace ControlEvent

// Control states, the phone's bit values.
using ControlState = std::uint32_t;
namespace ControlStateBits {
constexpr ControlState Normal = 0;
constexpr ControlState Highlighted = 1u << 0;
constexpr ControlState Disabled = 1u << 1;
constexpr ControlState Selected = 1u << 2;
}  // namespace ControlStateBits

// A view that turns touches into control events and sends them to its targets. A target is
// identified by its address and the action's name, so registering the same pair again only
// widens its events, and removeTarget finds it again. Targets are not kept alive.
class Control : public View {
public:
    using Handler = std::function<void(Control& sender)>;

    using View::View;

    void addTarget(const void* target, const std::string& action, ControlEvents events, Handler handler);
    // Binds a member function of an object held by a shared pointer; the object is held weakly
    // and the action named by the member function itself.
    template <class T, class S>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(S&), ControlEvents events);
    template <class T>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(), ControlEvents events);
    template <class T, class S>
    void removeTarget(const std::shared_ptr<T>& target, void (T::*action)(S&), ControlEvents events) {
        removeTarget(target.get(), actionName(action), events);
    }
    // A null target removes the action for every target; an empty action removes every action.
    void removeTarget(const void* target, const std::string& action, ControlEvents events);
    // Events registered for the target and action (0 when none).
    ControlEvents eventsForTarget(const void* target, const std::string& action) const;
    std::size_t targetCount() const { return targets_.size(); }
    void sendActionsForControlEvents(ControlEvents events);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    ControlState state() const;

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    std::shared_ptr<View> hitTest(Point p, const Event* event) override;

    // A finger that leaves the control counts as inside up to this far outside its bounds.
    static constexpr double kTouchSlop = 70;

    template <class F>
    static std::string actionName(F action);

protected:
    // Tracking hooks for subclasses (the slider moves its thumb here).
    virtual bool beginTracking(const Touch& touch) { return true; }
    virtual bool continueTracking(const Touch& touch) { return true; }
    virtual void endTracking(const Touch& touch) {}
    virtual void cancelTracking() {}

private:
    struct Target {
        const void* target;
        std::string action;
        ControlEvents events;
        Handler handler;
    };
    bool inside(const Touch& touch) const;

    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
};

template <class F>
std::string Control::actionName(F action) {
    // The member pointer's bytes and type name a given member function uniquely.
    std::string name(typeid(F).name());
    name += ':';
    const auto* bytes = reinterpret_cast<const unsigned char*>(&action);
    static constexpr char kHex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < sizeof(F); ++i) {
        name += kHex[bytes[i] >> 4];
        name += kHex[bytes[i] & 0xF];
    }
    return name;
}

template <class T, class S>
void Control::addTarget(const std::shared_ptr<T>& target, void (T::*action)(S&), ControlEvents events) {
    std::weak_ptr<T> weak = target;
    addTarget(target.get(), actionName(action), events, [weak, action](Control& sender) {
        auto self = weak.lock();
        auto* typed = dynamic_cast<S*>(&sender);
        if (self && typed) ((*self).*action)(*typed);
    });
}

template <class T>
void Control::addTarget(const std::shared_ptr<T>& target, void (T::*action)(), ControlEvents events) {
    std::weak_ptr<T> weak = target;
    addTarget(target.get(), actionName(action), events, [weak, action](Control&) {
        if (auto self = weak.lock()) ((*self).*action)();
    });
}

}  // namespace ui
