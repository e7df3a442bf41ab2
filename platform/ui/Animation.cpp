/*
 * Evaluates animations as pure functions of time. progress turns the clock into a clamped linear
 * fraction and eases it through one of four cubic Bezier curves, and valueAt blends from and to by
 * the kind of value they hold. Numbers, points, rects and colors blend componentwise. Transforms
 * are split into rotation, scale and translation, blended, and rebuilt, with the rotation going
 * the shorter way round.
 */
#include "platform/ui/Animation.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A cubic Bezier timing curve through (0, 0), (x1, y1), (x2, y2), (1, 1): solve x(s) = t for s
// by Newton steps with a bisection fallback, then answer y(s).
double bezier(double x1, double y1, double x2, double y2, double t) {
    // One Bezier coordinate in Bernstein form with end points 0 and 1.
    auto coord = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    // The derivative of coord with respect to s, used for the Newton steps.
    auto slope = [](double p1, double p2, double s) {
        const double u = 1 - s;
        return 3 * u * u * p1 + 6 * u * s * (p2 - p1) + 3 * s * s * (1 - p2);
    };
    // s = t is the starting guess, since x(s) stays close to s for these curves.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        const double err = coord(x1, x2, s) - t;
        if (std::abs(err) < 1e-9) return coord(y1, y2, s);
        const double d = slope(x1, x2, s);
        // A flat slope would blow up the Newton step, so the bisection below takes over.
        if (std::abs(d) < 1e-9) break;
        s -= err / d;
    }
    // Bisection keeps x(lo) below t and x(hi) above it; the first probe is t itself, then
    // midpoints, and 60 halvings bring the interval far below the 1e-9 tolerance.
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        const double x = coord(x1, x2, s);
        if (std::abs(x - t) < 1e-9) break;
        (x < t ? lo : hi) = s;
        s = (lo + hi) / 2;
    }
    return coord(y1, y2, s);
}

double lerp(double a, double b, double f) { return a + (b - a) * f; }

// Transforms are interpolated as rotation, scale and translation, so a quarter turn stays a
// rigid rotation half-way instead of shrinking through a sheared matrix.
struct Decomposed {
    double angle, sx, sy, tx, ty;
};

Decomposed decompose(const AffineTransform& t) {
    const double sx = std::hypot(t.a, t.b);
    const double angle = std::atan2(t.b, t.a);
    // sy comes from the determinant, so a mirrored transform gets a negative sy; when sx is 0 the
    // second column's length is used instead.
    const double sy = sx != 0 ? t.determinant() / sx : std::hypot(t.c, t.d);
    return {angle, sx, sy, t.tx, t.ty};
}

AffineTransform interpolateTransform(const AffineTransform& from, const AffineTransform& to, double f) {
    const Decomposed a = decompose(from), b = decompose(to);
    double turn = b.angle - a.angle;
    // The turn is wrapped into [-π, π]: going from 170° to -170° turns 20°, not -340°.
    if (turn > M_PI) turn -= 2 * M_PI;
    if (turn < -M_PI) turn += 2 * M_PI;
    const double angle = a.angle + turn * f;
    const double sx = lerp(a.sx, b.sx, f), sy = lerp(a.sy, b.sy, f);
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * sx, s * sx, -s * sy, c * sy, lerp(a.tx, b.tx, f), lerp(a.ty, b.ty, f)};
}

}  // namespace

double applyCurve(AnimationCurve curve, double t) {
    // Times outside [0, 1] are clamped, so every curve answers within its end values.
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
        case AnimationCurve::Linear: return t;
        // EaseInOut's curve is symmetric, so at t = 0.5 it answers 0.5.
        case AnimationCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
        case AnimationCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
        case AnimationCurve::EaseInOut: return bezier(0.42, 0, 0.58, 1, t);
    }
    return t;
}

AnimatedValue interpolate(const AnimatedValue& from, const AnimatedValue& to, double f) {
    // Values of different kinds cannot be blended and jump straight to `to`.
    if (from.index() != to.index()) return to;
    if (auto* a = std::get_if<double>(&from)) return lerp(*a, std::get<double>(to), f);
    if (auto* a = std::get_if<Point>(&from)) {
        const auto& b = std::get<Point>(to);
        return Point{lerp(a->x, b.x, f), lerp(a->y, b.y, f)};
    }
    if (auto* a = std::get_if<Rect>(&from)) {
        const auto& b = std::get<Rect>(to);
        return Rect{lerp(a->x(), b.x(), f), lerp(a->y(), b.y(), f), lerp(a->width(), b.width(), f),
                    lerp(a->height(), b.height(), f)};
    }
    if (auto* a = std::get_if<AffineTransform>(&from)) {
        return interpolateTransform(*a, std::get<AffineTransform>(to), f);
    }
    // Every other alternative has been handled above, so this one is a Color.
    const auto& a = std::get<Color>(from);
    const auto& b = std::get<Color>(to);
    return Color{lerp(a.red, b.red, f), lerp(a.green, b.green, f), lerp(a.blue, b.blue, f),
                 lerp(a.alpha, b.alpha, f)};
}

double Animation::progress(ns::Nanos now) const {
    // Example: with start 100, duration 200 and now 200, the linear fraction is 0.5 before easing.
    // A zero duration jumps to 1 once now passes start.
    if (now <= start) return 0;
    if (duration <= 0 || now >= end()) return 1;
    return applyCurve(curve, static_cast<double>(now - start) / static_cast<double>(duration));
}

AnimatedValue Animation::valueAt(ns::Nanos now) const {
    const double f = progress(now);
    // The ends return the stored values exactly, without going through interpolation.
    if (f <= 0) return from;
    if (f >= 1) return to;
    return interpolate(from, to, f);
}

}  // namespace ui
