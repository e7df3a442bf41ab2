#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/render/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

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

// The largest difference of one channel between two pictures of one size; 256 for sizes apart.
inline int largestDifference(const render::Bitmap& a, const render::Bitmap& b) {
    if (a.width() != b.width() || a.height() != b.height()) return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const auto p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
        }
    }
    return worst;
}

// The pixel under a point, at the snapshot's scale (the centre of that point's pixels).
inline render::Rgba8 at(const render::Bitmap& b, double x, double y, double scale = 2) {
    return b.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
}

struct Probe {
    double x, y;
    render::Rgba8 expected;
};

inline void expectProbes(const render::Bitmap& b, const std::vector<Probe>& probes) {
    for (const auto& p : probes) {
        EXPECT_TRUE(near(at(b, p.x, p.y), p.expected)) << "at (" << p.x << ", " << p.y << ")";
    }
}

// A 100 x 100 white screen to draw on, shot at two pixels per point at the virtual clock's time.
struct WhiteScreen : ::testing::Test {
    testsupport::VirtualMainLoop main;
    render::Renderer renderer;
    std::shared_ptr<ui::View> root = [] {
        auto v = ui::View::initWithFrame({0, 0, 100, 100});
        v->setBackgroundColor(ui::Color::whiteColor());
        return v;
    }();
    render::Bitmap shot() { return renderer.snapshot(*root, 2, main.clock().now()); }
};

}  // namespace rendertest
