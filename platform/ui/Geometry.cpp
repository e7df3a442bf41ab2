/*
 * Implements rectangle arithmetic on edges read through minX, maxX, minY and maxY, so a negative
 * width or height is measured from the far side. Intersection and union combine those edges, the
 * inset helpers shrink from them, and the stream operators print components in parentheses.
 */
#include "platform/ui/Geometry.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace ui {

// For example, (10, 0, -4, 5) has minX 6 and maxX 10.
double Rect::minX() const { return std::min(origin.x, origin.x + size.width); }
double Rect::minY() const { return std::min(origin.y, origin.y + size.height); }
double Rect::maxX() const { return std::max(origin.x, origin.x + size.width); }
double Rect::maxY() const { return std::max(origin.y, origin.y + size.height); }

Rect Rect::standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }

bool Rect::contains(Point p) const {
    // A point on a max edge is outside, so (0, 0, 10, 10) holds x 0 but not x 10.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

Rect Rect::intersection(const Rect& other) const {
    const double x0 = std::max(minX(), other.minX());
    const double y0 = std::max(minY(), other.minY());
    const double x1 = std::min(maxX(), other.maxX());
    const double y1 = std::min(maxY(), other.maxY());
    // Rectangles that only touch or that miss each other give the zero rectangle at the origin,
    // not null.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const {
    const double x0 = std::min(minX(), other.minX());
    const double y0 = std::min(minY(), other.minY());
    return {x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0};
}

Rect Rect::offsetBy(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }

Rect Rect::insetBy(double dx, double dy) const {
    const Rect s = standardized();
    const double w = s.size.width - 2 * dx;
    const double h = s.size.height - 2 * dy;
    // For example, (0, 0, 10, 10) inset by 6 would have width -2, so it becomes null; a negative
    // dx grows the rectangle, as Control's touch slop uses it.
    if (w < 0 || h < 0) return null();
    return {s.origin.x + dx, s.origin.y + dy, w, h};
}

// Unlike insetBy, it neither standardizes nor returns null, so large insets give a negative size.
Rect insetRect(const Rect& r, const EdgeInsets& in) {
    return {r.origin.x + in.left, r.origin.y + in.top, r.size.width - in.left - in.right,
            r.size.height - in.top - in.bottom};
}

std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << ", " << p.y << ")"; }
std::ostream& operator<<(std::ostream& os, const Size& s) { return os << "(" << s.width << ", " << s.height << ")"; }
std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}

Rect Rect::boundingBox(const Point (&corners)[4]) {
    // Seeded from the first corner, so no sentinel bounds are needed.
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const auto& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ui
