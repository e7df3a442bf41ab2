/*
 * Touch phases arrive from the window through the deliver methods, which record the touches and
 * the current event and pass them to the subclass hooks only while the recognizer accepts. A
 * subclass reports progress through setState. A recognition (Began or Ended) made from Possible is
 * held in pending_ while a required recognizer that has seen touches is still Possible. applyState
 * sets the state, cancels the view's touches on recognition, calls the targets, and tells
 * dependents whether it recognized or failed, which releases or fails their held recognitions.
 * Once the state is Ended, Failed or Cancelled and no touch remains, resetIfDone returns to
 * Possible.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"

namespace ui {

GestureRecognizer::~GestureRecognizer() = default;

// Duplicates are refused only for a non-null target, so every null-target registration appends.
void GestureRecognizer::addTarget(const void* target, const std::string& action, Action callback) {
    for (const auto& t : targets_) {
        if (t.target == target && t.action == action && target) return;
    }
    targets_.push_back({target, action, std::move(callback)});
}

void GestureRecognizer::addTarget(Action callback) { targets_.push_back({nullptr, {}, std::move(callback)}); }

// A null target or an empty action matches anything, so removeTarget(nullptr, "") drops every
// target, anonymous ones too.
void GestureRecognizer::removeTarget(const void* target, const std::string& action) {
    std::erase_if(targets_, [&](const Target& t) {
        return (!target || t.target == target) && (action.empty() || t.action == action);
    });
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (enabled) return;
    // Disabling ends any gesture under way. Clearing the touches before resetIfDone is what lets
    // it return to Possible; applyState's own reset attempt still saw touches.
    if (state_ == GestureState::Began || state_ == GestureState::Changed) {
        applyState(GestureState::Cancelled);
    } else if (state_ == GestureState::Possible && involved_) {
        applyState(GestureState::Failed);
    }
    touches_.clear();
    resetIfDone();
}

void GestureRecognizer::requireGestureRecognizerToFail(const std::shared_ptr<GestureRecognizer>& other) {
    if (!other || other.get() == this) return;
    // Both lists hold weak pointers, so neither recognizer keeps the other alive.
    required_.push_back(other);
    other->dependents_.push_back(weak_from_this());
}

Point GestureRecognizer::locationInView(const View* view) const {
    return lastTouch_ ? lastTouch_->locationInView(view) : Point{};
}

bool GestureRecognizer::accepting() const {
    // A recognizer holding a recognition back stops getting touches until a requirement decides.
    return enabled_ && !pending_ &&
           (state_ == GestureState::Possible || state_ == GestureState::Began || state_ == GestureState::Changed);
}

void GestureRecognizer::deliverBegan(const TouchSet& touches, const Event& event) {
    // Only Began checks enabled_, so touches_ gathers only touches begun while enabled.
    if (!enabled_ || touches.empty()) return;
    touches_.insert(touches_.end(), touches.begin(), touches.end());
    lastTouch_ = touches.back();
    involved_ = true;
    // This points at a caller's event and is valid only during the hook; cancelTouchesInView reads
    // it.
    currentEvent_ = &event;
    if (accepting()) touchesBegan(touches, event);
    currentEvent_ = nullptr;
}

void GestureRecognizer::deliverMoved(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    lastTouch_ = touches.back();
    currentEvent_ = &event;
    if (accepting()) touchesMoved(touches, event);
    currentEvent_ = nullptr;
}

void GestureRecognizer::deliverEnded(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    lastTouch_ = touches.back();
    currentEvent_ = &event;
    if (accepting()) touchesEnded(touches, event);
    currentEvent_ = nullptr;
    // The ended touches leave touches_ only after the hook, so a recognition made there still
    // cancels them in the view. With two fingers down and one lifted, an Ended state waits here
    // until the second finger ends.
    std::erase_if(touches_, [&](const auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
    resetIfDone();
}

void GestureRecognizer::deliverCancelled(const TouchSet& touches, const Event& event) {
    if (touches.empty()) return;
    currentEvent_ = &event;
    if (accepting()) touchesCancelled(touches, event);
    currentEvent_ = nullptr;
    std::erase_if(touches_, [&](const auto& t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
    resetIfDone();
}

bool GestureRecognizer::mustWait() const {
    // A required recognizer blocks only while it has seen touches and is still Possible; one that
    // is destroyed or saw no touches never blocks.
    return std::any_of(required_.begin(), required_.end(), [](const auto& weak) {
        auto other = weak.lock();
        return other && other->involved_ && other->state_ == GestureState::Possible;
    });
}

void GestureRecognizer::setState(GestureState state) {
    const bool recognizes = state == GestureState::Ended || state == GestureState::Began;
    if (recognizes && state_ == GestureState::Possible && mustWait()) {
        // The latest recognition held replaces an earlier one.
        pending_ = state;
        return;
    }
    applyState(state);
}

void GestureRecognizer::applyState(GestureState state) {
    auto keep = shared_from_this();  // actions may drop the last other reference
    state_ = state;
    const bool recognized = state == GestureState::Began || state == GestureState::Ended;
    // Views get touchesCancelled before any target runs.
    if (recognized && cancelsTouchesInView_) cancelTouchesInView();
    if (state != GestureState::Failed) sendActions();
    if (recognized || state == GestureState::Failed) notifyDependents(state);
    resetIfDone();
}

void GestureRecognizer::sendActions() {
    // Iterates a copy so a callback may add or remove targets.
    for (auto& t : std::vector(targets_)) {
        if (t.callback) t.callback(*this);
    }
}

void GestureRecognizer::cancelTouchesInView() {
    // Outside a delivery, for example a recognition released by requirementFailed, views get an
    // event stamped with the main run loop's current time holding this recognizer's touches.
    const Event fallback(ns::RunLoop::main().now(), touches_);
    const Event& event = currentEvent_ ? *currentEvent_ : fallback;
    for (auto& touch : std::vector(touches_)) {
        // The flag makes each touch reach its view's touchesCancelled only once.
        if (touch->viewCancelled_) continue;
        touch->viewCancelled_ = true;
        if (auto view = touch->view()) view->touchesCancelled({touch}, event);
    }
}

void GestureRecognizer::notifyDependents(GestureState state) {
    for (auto& weak : std::vector(dependents_)) {
        auto dependent = weak.lock();
        if (!dependent) continue;
        if (state == GestureState::Failed) {
            dependent->requirementFailed();
        } else {
            dependent->requirementRecognized();
        }
    }
}

void GestureRecognizer::requirementFailed() {
    // With two requirements, the first one failing leaves the recognition held until the second
    // fails too.
    if (!pending_ || mustWait()) return;
    const GestureState state = *pending_;
    pending_.reset();
    applyState(state);
}

void GestureRecognizer::requirementRecognized() {
    // A required recognizer's recognition fails this one only if it has seen touches and has not
    // recognized, dropping whatever it held.
    if (state_ != GestureState::Possible || !involved_) return;
    pending_.reset();
    applyState(GestureState::Failed);
}

void GestureRecognizer::resetIfDone() {
    const bool over = state_ == GestureState::Ended || state_ == GestureState::Failed || state_ == GestureState::Cancelled;
    // A Failed recognizer with a finger still down stays Failed, so accepting keeps rejecting
    // touches until the last touch ends or is cancelled.
    if (!over || !touches_.empty()) return;
    state_ = GestureState::Possible;
    pending_.reset();
    involved_ = false;
    reset();
}

}  // namespace ui
