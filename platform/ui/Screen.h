#pragma once

#include "platform/ui/Geometry.h"

namespace ui {

// The device's screen. Its size is a setting: 320 x 568 points at scale 2 unless changed
// (tests also use 375 x 667).
class Screen {
public:
    static Screen& mainScreen();

    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    void setSize(Size size) { bounds_ = {0, 0, size.width, size.height}; }
    double scale() const { return scale_; }
    void setScale(double scale) { scale_ = scale > 0 ? scale : 1; }
    // The pixels of a size in points on this screen; the whole screen's when none is given.
    Size pixelSize() const { return pixelSize(bounds_.size); }
    Size pixelSize(Size points) const { return {points.width * scale_, points.height * scale_}; }

    static constexpr Size kDefaultSize{320, 568};

private:
    Rect bounds_{0, 0, kDefaultSize.width, kDefaultSize.height};
    double scale_ = 2;
};

}  // namespace ui
