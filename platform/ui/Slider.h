#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"

namespace ui {

// A horizontal slider. The value is a float kept within [minimum, maximum]; dragging moves it
// by the finger's horizontal travel over the track (a press alone changes nothing) and, when
// continuous, sends value-changed on every change.
class Slider : public Control {
public:
    static std::shared_ptr<Slider> create(const Rect& frame = {}) { return std::make_shared<Slider>(frame); }
    using Control::Control;

    float value() const { return value_; }
    void setValue(float value) { setValue(value, false); }
    // Animated, the thumb glides to the new value; the model value changes at once.
    void setValue(float value, bool animated);
    // Where the thumb is drawn at a time: the model value unless an animated set is running.
    float presentationValue(ns::Nanos now) const;
    float minimumValue() const { return minimum_; }
    // Raising the minimum above the value (or the maximum) pulls them up with it.
    void setMinimumValue(float minimum);
    float maximumValue() const { return maximum_; }
    void setMaximumValue(float maximum);
    bool isContinuous() const { return continuous_; }
    void setContinuous(bool continuous) { continuous_ = continuous; }

    void setThumbImage(std::shared_ptr<Image> image, ControlState state);
    std::shared_ptr<Image> thumbImageForState(ControlState state) const;
    std::shared_ptr<Image> currentThumbImage() const { return thumbImageForState(state()); }
    std::optional<Color> minimumTrackTintColor() const { return minimumTrack_; }
    void setMinimumTrackTintColor(std::optional<Color> c) { minimumTrack_ = c; }
    std::optional<Color> maximumTrackTintColor() const { return maximumTrack_; }
    void setMaximumTrackTintColor(std::optional<Color> c) { maximumTrack_ = c; }

    // Geometry for drawing, in the slider's bounds coordinates.
    Size thumbSize() const;
    Rect trackRect() const;
    Rect thumbRectForValue(float value) const;
    // The value's position along the track in [0, 1].
    double fraction(float value) const;

    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;

    static constexpr double kDefaultThumbSize = 23;
    static constexpr double kTrackHeight = 2;

protected:
    bool beginTracking(const Touch& touch) override;
    bool continueTracking(const Touch& touch) override;
    void endTracking(const Touch& touch) override;

private:
    float clamp(float v) const;

    float value_ = 0;
    float minimum_ = 0;
    float maximum_ = 1;
    bool continuous_ = true;
    std::map<ControlState, std::shared_ptr<Image>> thumbs_;
    std::optional<Color> minimumTrack_;
    std::optional<Color> maximumTrack_;
    double trackStartX_ = 0;
    float trackStartValue_ = 0;
};

}  // namespace ui
