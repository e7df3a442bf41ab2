#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/ui/ShapeLayer.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace rendertest;
using render::Rgba8;
using ui::Color;

namespace {

// Free layers go onto the root's layer.
using LayerScreen = WhiteScreen;

struct ShapeCase {
    const char* name;
    ui::Rect bounds;
    std::optional<ui::RoundedRectPath> path;
    std::optional<Color> fill;
    std::optional<Color> stroke;
    double lineWidth;
    std::vector<Probe> probes;
};

std::ostream& operator<<(std::ostream& os, const ShapeCase& c) { return os << c.name; }

class Shapes : public LayerScreen, public ::testing::WithParamInterface<ShapeCase> {};

// Each shape layer sits with its centre at (50, 50).
TEST_P(Shapes, pathIsFilledInsideAndStrokedAlongItsEdge) {
    const auto& c = GetParam();
    auto shape = ui::ShapeLayer::layer();
    shape->setBounds(c.bounds);
    shape->setPosition({50, 50});
    shape->setPath(c.path);
    shape->setFillColor(c.fill);
    shape->setStrokeColor(c.stroke);
    shape->setLineWidth(c.lineWidth);
    root->layer()->addSublayer(shape);
    expectProbes(shot(), c.probes);
}

// A 40-point square around the centre: edges at 30 and 70; a 4-point stroke covers 2 points
// either side of them.
const ui::RoundedRectPath kSquare{{-20, -20, 40, 40}, 0};

INSTANTIATE_TEST_SUITE_P(
    Renderer, Shapes,
    ::testing::Values(
        ShapeCase{"fillAndStroke", {}, kSquare, Color::blueColor(), Color::redColor(), 4,
                  {{50, 50, kBlue}, {33, 50, kBlue}, {30.5, 50, kRed}, {28.5, 50, kRed}, {50, 69.5, kRed},
                   {26, 50, kWhite}, {50, 74, kWhite}}},
        // The ripple's ring: a clear fill leaves the inside as it was.
        ShapeCase{"strokeOnly", {}, kSquare, Color::clearColor(), Color::redColor(), 4,
                  {{50, 50, kWhite}, {33, 50, kWhite}, {30.5, 50, kRed}, {69.5, 50, kRed}, {26, 50, kWhite}}},
        ShapeCase{"fillOnlyHasNoEdge", {}, kSquare, Color::blueColor(), std::nullopt, 4,
                  {{50, 50, kBlue}, {31, 50, kBlue}, {29, 50, kWhite}}},
        ShapeCase{"roundedPathLeavesTheCornersOut", {}, ui::RoundedRectPath{{-20, -20, 40, 40}, 20},
                  Color::blueColor(), std::nullopt, 1, {{50, 50, kBlue}, {31, 50, kBlue}, {33, 33, kWhite}}},
        ShapeCase{"noPathDrawsNothing", {}, std::nullopt, Color::blueColor(), Color::redColor(), 4,
                  {{50, 50, kWhite}, {30, 50, kWhite}}},
        // The path is in the layer's bounds coordinates: (10, 10) is the top left of bounds
        // that put it at (30, 30) on the screen.
        ShapeCase{"pathInBoundsCoordinates", {10, 10, 40, 40}, ui::RoundedRectPath{{10, 10, 20, 20}, 0},
                  Color::blueColor(), std::nullopt, 1, {{32, 32, kBlue}, {48, 48, kBlue}, {52, 52, kWhite}, {28, 40, kWhite}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct GrowCase {
    const char* name;
    const char* keyPath;
    ui::AnimatedValue from, to;
};

std::ostream& operator<<(std::ostream& os, const GrowCase& c) { return os << c.name; }

class ExplicitAnimation : public LayerScreen, public ::testing::WithParamInterface<GrowCase> {};

// A 20-point red square at (50, 50) that grows to three times its size and fades out over one
// second, its model opacity already 0 like the ripple's rings.
TEST_P(ExplicitAnimation, drawsTheInBetweenScaleAndOpacityFromTheRecordsAndTheModelAfterTheEnd) {
    const auto& c = GetParam();
    main.advance(ns::seconds(2));
    auto shape = ui::ShapeLayer::layer();
    shape->setPosition({50, 50});
    shape->setPath(ui::RoundedRectPath{{-10, -10, 20, 20}, 0});
    shape->setFillColor(Color::redColor());
    shape->setOpacity(0);
    const ns::Nanos start = main.clock().now();
    shape->addAnimation({c.keyPath, c.from, c.to, start, ns::seconds(1), ui::AnimationCurve::Linear, {}});
    shape->addAnimation({"opacity", 1.0, 0.0, start, ns::seconds(1), ui::AnimationCurve::Linear, {}});
    root->layer()->addSublayer(shape);

    main.advance(ns::seconds(0.5));
    // Twice the size: 40 points wide, half transparent over white.
    expectProbes(shot(), {{50, 50, {255, 128, 128, 255}}, {32, 50, {255, 128, 128, 255}}, {50, 68, {255, 128, 128, 255}},
                  {28, 50, kWhite}, {50, 72, kWhite}});
    EXPECT_TRUE(renderer.showsLayerAnimation());
    EXPECT_EQ(shape->opacity(), 0);  // the model is untouched
    EXPECT_EQ(shape->affineTransform(), ui::AffineTransform::identity());

    main.advance(ns::seconds(0.5));
    expectProbes(shot(), {{50, 50, kWhite}, {45, 45, kWhite}});
    EXPECT_FALSE(renderer.showsLayerAnimation());
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, ExplicitAnimation,
    ::testing::Values(GrowCase{"scaleAsTransform", "transform.scale", ui::AffineTransform::identity(),
                               ui::AffineTransform::makeScale(3, 3)},
                      GrowCase{"scaleAsNumber", "transform.scale", 1.0, 3.0},
                      GrowCase{"wholeTransform", "transform", ui::AffineTransform::identity(),
                               ui::AffineTransform::makeScale(3, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LayerScreen, aLaterAnimationOfTheSamePropertyCoversAnEarlierOneWhileItRuns) {
    auto shape = ui::ShapeLayer::layer();
    shape->setPosition({50, 50});
    shape->setPath(ui::RoundedRectPath{{-10, -10, 20, 20}, 0});
    shape->setFillColor(Color::redColor());
    const ns::Nanos start = main.clock().now();
    using ui::AffineTransform;
    shape->addAnimation({"transform", AffineTransform::identity(), AffineTransform::makeScale(4, 4), start,
                         ns::seconds(2), ui::AnimationCurve::Linear, {}});
    // Holds the square at half its size for the first second only.
    shape->addAnimation({"transform.scale", 0.5, 0.5, start, ns::seconds(1), ui::AnimationCurve::Linear, {}});
    root->layer()->addSublayer(shape);

    main.advance(ns::seconds(0.5));
    expectProbes(shot(), {{50, 50, kRed}, {50, 44, kWhite}});
    main.advance(ns::seconds(1));
    // Only the first runs now: 1 + 3 * 0.75 = 3.25 times, 65 points wide.
    expectProbes(shot(), {{50, 50, kRed}, {19, 50, kRed}, {16, 50, kWhite}});
}

}  // namespace
