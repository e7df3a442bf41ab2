/*
 * Builds and applies affine transforms, with rotation going through a helper that gives exact
 * terms at quarter turns. Composition, inversion and mapping of points, sizes and rectangles all
 * use the same a, b, c, d, tx, ty layout.
 */
#include "platform/ui/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

namespace ui {

namespace {

// cos and sin of an angle, exact when the angle is a multiple of pi/2 (within rounding of
// the angle itself, e.g. -M_PI_2 written as a double).
void exactCosSin(double angle, double& c, double& s) {
    // The angle in quarter turns: -pi/2 gives -1 and 5pi/2 gives 5, each within 1e-12 of a whole
    // number.
    const double quarters = angle / (std::numbers::pi / 2);
    const double nearest = std::round(quarters);
    if (std::isfinite(quarters) && std::abs(quarters - nearest) < 1e-12) {
        // Adding 4 after fmod makes negative turns positive: -1 becomes fmod -1, then 3, so cos 0
        // and sin -1; 5 becomes 1, so cos 0 and sin 1.
        const long q = static_cast<long>(std::fmod(nearest, 4.0) + 4) % 4;
        static constexpr double kCos[4] = {1, 0, -1, 0};
        static constexpr double kSin[4] = {0, 1, 0, -1};
        c = kCos[q];
        s = kSin[q];
        return;
    }
    c = std::cos(angle);
    s = std::sin(angle);
}

}  // namespace

AffineTransform AffineTransform::makeRotation(double angle) {
    double c = 1, s = 0;
    exactCosSin(angle, c, s);
    return {c, s, -s, c, 0, 0};
}

AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

AffineTransform AffineTransform::makeTranslation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

AffineTransform AffineTransform::concat(const AffineTransform& o) const {
    // Row-vector product this times o, so applying the result equals applying this and then o to
    // the point.
    return {a * o.a + b * o.c,       a * o.b + b * o.d,       c * o.a + d * o.c,
            c * o.b + d * o.d,       tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

AffineTransform AffineTransform::inverted() const {
    const double det = determinant();
    // A singular or non-finite determinant would divide by zero or spread NaN, so the transform
    // answers itself unchanged.
    if (det == 0 || !std::isfinite(det)) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

Point AffineTransform::apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

Size AffineTransform::apply(Size s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }

Rect AffineTransform::apply(const Rect& r) const {
    // All four corners are mapped because a rotation or shear can move any of them to the edge of
    // the result.
    const Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                              apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    return Rect::boundingBox(corners);
}

std::ostream& operator<<(std::ostream& os, const AffineTransform& t) {
    return os << "[" << t.a << ", " << t.b << ", " << t.c << ", " << t.d << ", " << t.tx << ", " << t.ty << "]";
}

}  // namespace ui
