#pragma once

#include <iosfwd>
#include <limits>

namespace ui {

// Points, sizes and rectangles in points, as doubles. A rectangle's size may be negative as
// given; the min/max helpers and the standardised form read it as the phone's geometry does.
struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    // The phone's null rectangle, "no rectangle at all": an infinite origin and no size, never
    // equal to a real rectangle, not even the empty one at the origin.
    static constexpr Rect null() {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), 0, 0};
    }
    bool isNull() const {
        return origin.x == std::numeric_limits<double>::infinity() || origin.y == std::numeric_limits<double>::infinity();
    }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    double midX() const { return origin.x + size.width * 0.5; }
    double midY() const { return origin.y + size.height * 0.5; }
    Point center() const { return {midX(), midY()}; }

    // The same rectangle with a non-negative width and height.
    Rect standardized() const;
    bool isEmpty() const { return size.width == 0 || size.height == 0; }
    // Half-open containment, as the phone's CGRectContainsPoint.
    bool contains(Point p) const;
    bool intersects(const Rect& other) const;
    Rect intersection(const Rect& other) const;
    Rect unionWith(const Rect& other) const;
    Rect offsetBy(double dx, double dy) const;
    // Moves the origin by (dx, dy) and shrinks the size by twice that; a negative width or
    // height gives the null rectangle, like CGRectInset.
    Rect insetBy(double dx, double dy) const;
    // The smallest rectangle holding the four corners of a mapped rectangle.
    static Rect boundingBox(const Point (&corners)[4]);

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The rectangle shrunk by the insets on each side.
Rect insetRect(const Rect& r, const EdgeInsets& insets);

std::ostream& operator<<(std::ostream& os, const Point& p);
std::ostream& operator<<(std::ostream& os, const Size& s);
std::ostream& operator<<(std::ostream& os, const Rect& r);

}  // namespace ui
