/*
 * Holds a float value kept between minimum and maximum, and maps it to a thumb position on a track
 * centred in the bounds. Dragging changes the value by the finger's horizontal movement since the
 * touch began, scaled so the thumb's full travel spans the range. A continuous slider reports each
 * change, and other sliders report once at release. Value changes are recorded as a "value"
 * animation that presentationValue reads back.
 */
#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace ui {

namespace {
constexpr double kValueAnimationSeconds = 0.3;
}

float Slider::clamp(float v) const {
    // NaN would pass through std::clamp unchanged, so it maps to the minimum.
    if (std::isnan(v)) return minimum_;
    return std::clamp(v, minimum_, maximum_);
}

void Slider::setValue(float value, bool animated) {
    const float next = clamp(value);
    if (animated && next != value_) {
        const double from = value_;
        animateWithDuration(kValueAnimationSeconds, [&] { recordAnimation("value", from, static_cast<double>(next)); });
    } else {
        recordAnimation("value", static_cast<double>(value_), static_cast<double>(next));
    }
    value_ = next;
}

float Slider::presentationValue(ns::Nanos now) const {
    const Animation* glide = animationForKey("value");
    if (!glide || !glide->isRunning(now)) return value_;
    return static_cast<float>(std::get<double>(glide->valueAt(now)));
}

void Slider::setMinimumValue(float minimum) {
    minimum_ = minimum;
    // Raising the minimum past the maximum pulls the maximum along with it, and then the value is
    // clamped again.
    if (maximum_ < minimum_) maximum_ = minimum_;
    value_ = clamp(value_);
}

void Slider::setMaximumValue(float maximum) {
    maximum_ = maximum;
    if (minimum_ > maximum_) minimum_ = maximum_;
    value_ = clamp(value_);
}

void Slider::setThumbImage(std::shared_ptr<Image> image, ControlState state) { thumbs_[state] = std::move(image); }

std::shared_ptr<Image> Slider::thumbImageForState(ControlState state) const {
    if (auto it = thumbs_.find(state); it != thumbs_.end()) return it->second;
    // A state without its own image falls back to the Normal image.
    if (auto it = thumbs_.find(ControlStateBits::Normal); it != thumbs_.end()) return it->second;
    return nullptr;
}

Size Slider::thumbSize() const {
    auto image = currentThumbImage();
    if (image && !image->isEmpty()) return image->size();
    return {kDefaultThumbSize, kDefaultThumbSize};
}

Rect Slider::trackRect() const {
    const Rect b = bounds();
    return {b.x(), b.midY() - kTrackHeight / 2, b.width(), kTrackHeight};
}

double Slider::fraction(float value) const {
    const double range = static_cast<double>(maximum_) - minimum_;
    // An empty range puts every value at the start of the track.
    if (!(range > 0)) return 0;
    return std::clamp((static_cast<double>(value) - minimum_) / range, 0.0, 1.0);
}

Rect Slider::thumbRectForValue(float value) const {
    const Size t = thumbSize();
    const Rect track = trackRect();
    const double travel = std::max(0.0, track.width() - t.width);
    // Track 200 wide and thumb 30 wide: travel is 170, so the middle of the range puts the thumb
    // at the track's x plus 85.
    return {track.x() + travel * fraction(value), bounds().midY() - t.height / 2, t.width, t.height};
}

bool Slider::beginTracking(const Touch& touch) {
    trackStartX_ = touch.locationInView(this).x;
    trackStartValue_ = value_;
    return true;
}

bool Slider::continueTracking(const Touch& touch) {
    // At least 1, so a thumb as wide as the track does not divide by zero.
    const double travel = std::max(1.0, trackRect().width() - thumbSize().width);
    const double dx = touch.locationInView(this).x - trackStartX_;
    const double range = static_cast<double>(maximum_) - minimum_;
    // Relative to where the touch began: with a range of 0 to 1, travel 170 and dx 85, the start
    // value goes up by 0.5.
    const float next = clamp(static_cast<float>(trackStartValue_ + dx / travel * range));
    if (next != value_) {
        setValue(next, false);
        if (continuous_) sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    return true;
}

// A slider that is not continuous reports its value once, at the release.
void Slider::endTracking(const Touch&) {
    if (!continuous_ && value_ != trackStartValue_) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

bool Slider::gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
    // Returns false for any pan recognizer and true for all others.
    return dynamic_cast<const PanGestureRecognizer*>(&recognizer) == nullptr;
}

}  // namespace ui
