#pragma once

#include <iosfwd>

#include "platform/ui/Geometry.h"

namespace ui {

// A 2-D affine transform in the phone's layout: x' = a x + c y + tx, y' = b x + d y + ty.
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    // Rotations by a multiple of pi/2 get exact 0 and +-1 terms, so a quarter-turned
    // full-screen view has an exact frame instead of one off by a rounding error.
    static AffineTransform makeRotation(double angle);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeTranslation(double tx, double ty);

    bool isIdentity() const { return *this == AffineTransform{}; }
    // this applied first, then other (CGAffineTransformConcat).
    AffineTransform concat(const AffineTransform& other) const;
    AffineTransform rotated(double angle) const { return makeRotation(angle).concat(*this); }
    AffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concat(*this); }
    AffineTransform translated(double tx, double ty) const { return makeTranslation(tx, ty).concat(*this); }
    // The inverse; a singular transform answers itself unchanged, as the phone's does.
    AffineTransform inverted() const;
    double determinant() const { return a * d - b * c; }

    Point apply(Point p) const;
    Size apply(Size s) const;
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& r) const;

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

std::ostream& operator<<(std::ostream& os, const AffineTransform& t);

}  // namespace ui
