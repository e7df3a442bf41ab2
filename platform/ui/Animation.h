#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/foundation/Clock.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

using AnimatedValue = std::variant<double, Point, Rect, AffineTransform, Color>;

// What one animation block shares among the properties it animated: its completion runs once,
// after the block's delay and duration.
struct AnimationGroup;

// The record of one animated property: the model value already holds `to`; the renderer
// draws valueAt(now), a pure function of the time.
struct Animation {
    std::string keyPath;  // "alpha", "center", "bounds", "transform", "backgroundColor", "value"
    AnimatedValue from;
    AnimatedValue to;
    ns::Nanos start = 0;  // when the in-between values begin (after any delay)
    ns::Nanos duration = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // Weak: a block's completion often holds the animated view, so a record that owned it would
    // keep the view alive for good should the loop go before the block ends.
    std::weak_ptr<AnimationGroup> group;

    ns::Nanos end() const { return start + duration; }
    bool isRunning(ns::Nanos now) const { return now < end(); }
    // The eased fraction at now: 0 before the start, 1 from the end on.
    double progress(ns::Nanos now) const;
    AnimatedValue valueAt(ns::Nanos now) const;
};

// The eased fraction for a linear fraction t in [0, 1] (the phone's cubic timing curves).
double applyCurve(AnimationCurve curve, double t);
AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double f);

}  // namespace ui
