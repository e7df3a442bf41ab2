/*
 * Declares a plain colour value whose named constructors neither clamp nor check their components;
 * only argb clamps, when packing.
 */
#pragma once

#include <cstdint>
#include <iosfwd>

namespace ui {

// An sRGB colour with alpha, each component in [0, 1].
struct Color {
    // Alpha defaults to 1, so a default Color is opaque black.
    double red = 0, green = 0, blue = 0, alpha = 1;

    static Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static Color colorWithWhite(double w, double a = 1) { return {w, w, w, a}; }
    static Color blackColor() { return {0, 0, 0, 1}; }
    static Color whiteColor() { return {1, 1, 1, 1}; }
    static Color clearColor() { return {0, 0, 0, 0}; }
    static Color redColor() { return {1, 0, 0, 1}; }
    static Color greenColor() { return {0, 1, 0, 1}; }
    static Color blueColor() { return {0, 0, 1, 1}; }
    static Color grayColor() { return {0.5, 0.5, 0.5, 1}; }
    static Color lightGrayColor() { return {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}; }
    static Color darkGrayColor() { return {1.0 / 3, 1.0 / 3, 1.0 / 3, 1}; }

    Color withAlpha(double a) const { return {red, green, blue, a}; }
    // 0xAARRGGBB with each channel rounded to 8 bits.
    std::uint32_t argb() const;

    // Compares the doubles exactly, so lightGrayColor differs from rgba(0.667, 0.667, 0.667) even
    // though both pack to the same argb.
    friend bool operator==(const Color&, const Color&) = default;
};

std::ostream& operator<<(std::ostream& os, const Color& c);

}  // namespace ui
