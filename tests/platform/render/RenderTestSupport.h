#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "platform/render/Bitmap.h"

namespace render {

// Found by argument lookup, so gtest prints pixels in failures.
inline std::ostream& operator<<(std::ostream& os, const Rgba8& p) {
    return os << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}

}  // namespace render

namespace rendertest {

// Colours a probe expects, within a tolerance for antialiasing and 8-bit rounding.
inline ::testing::AssertionResult near(render::Rgba8 actual, render::Rgba8 expected, int tolerance = 3) {
    const int d = std::max({std::abs(actual.r - expected.r), std::abs(actual.g - expected.g),
                            std::abs(actual.b - expected.b), std::abs(actual.a - expected.a)});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

constexpr render::Rgba8 kBlack{0, 0, 0, 255};
constexpr render::Rgba8 kWhite{255, 255, 255, 255};
constexpr render::Rgba8 kRed{255, 0, 0, 255};
constexpr render::Rgba8 kBlue{0, 0, 255, 255};
constexpr render::Rgba8 kGreen{0, 255, 0, 255};

// The pixel under a point, at the snapshot's scale (the centre of that point's pixels).
inline render::Rgba8 at(const render::Bitmap& b, double x, double y, double scale = 2) {
    return b.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

}  // namespace rendertest
