/*
 * Checks the geometry layer: rotation matrices that come out exact at quarter turns, transform
 * inversion, rectangle insetting, and how a view keeps frame, bounds, center and transform
 * consistent when either the frame or the transform is set. The later tests build small view trees
 * and convert points and rects through a rotated view and through a view whose bounds origin is
 * scrolled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/View.h"

using ui::AffineTransform;
using ui::Point;
using ui::Rect;

namespace {

// One expected rotation: the angle and the linear coefficients a, b, c, d, with the translation
// always zero.
struct RotationCase {
    double angle;
    double a, b, c, d;
};

TEST(AffineTransform, quarterTurnsAreExact) {
    const double pi = std::numbers::pi;
    // Multiples of a quarter turn must give exact 0 and ±1 entries because EXPECT_EQ compares
    // exactly, whereas a plain std::cos(pi / 2) leaves a tiny nonzero value; both signs and angles
    // of a full turn and more are covered.
    const RotationCase cases[] = {
        {0, 1, 0, 0, 1},        {pi / 2, 0, 1, -1, 0},   {-pi / 2, 0, -1, 1, 0},
        {pi, -1, 0, 0, -1},     {-pi, -1, 0, 0, -1},     {3 * pi / 2, 0, -1, 1, 0},
        {2 * pi, 1, 0, 0, 1},   {M_PI_2, 0, 1, -1, 0},   {-M_PI_2, 0, -1, 1, 0},
    };
    for (const auto& c : cases) {
        const auto t = AffineTransform::makeRotation(c.angle);
        EXPECT_EQ(t, (AffineTransform{c.a, c.b, c.c, c.d, 0, 0})) << "angle " << c.angle;
    }
    // Other angles are left to the trigonometry.
    const auto t = AffineTransform::makeRotation(pi / 4);
    EXPECT_NEAR(t.a, std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(t.b, std::sqrt(0.5), 1e-15);
}

TEST(AffineTransform, inverseUndoesAndSingularStaysPut) {
    // Rotation, scale and translation combined give nonzero entries everywhere, so the round trip
    // exercises the whole inverse.
    const auto t = AffineTransform::makeRotation(0.3).scaled(2, 3).translated(5, -7);
    const Point p{11, 13};
    const Point back = t.inverted().apply(t.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    const auto singular = AffineTransform::makeScale(0, 1);
    // A zero scale has no inverse, and inverted returns the transform unchanged.
    EXPECT_EQ(singular.inverted(), singular);
}

TEST(Rect, insetGivesTheNullRectangleOnlyWhenASideWouldBeNegative) {
    // Worked case: insetting 100 x 50 by 50, 25 leaves a 0 x 0 rect at 50, 25, which is still a
    // real rect; by 50.5 the width would be -1, so the null rect comes back.
    const struct {
        Rect in;
        double dx, dy;
        Rect out;
    } cases[] = {
        {{0, 0, 100, 50}, 10, 5, {10, 5, 80, 40}},
        {{0, 0, 100, 50}, -10, -5, {-10, -5, 120, 60}},
        {{0, 0, 100, 50}, 50, 25, {50, 25, 0, 0}},  // nothing left, but still a place
        {{0, 0, 100, 50}, 50.5, 0, Rect::null()},
        {{0, 0, 100, 50}, 0, 26, Rect::null()},
        {{100, 50, -100, -50}, 10, 5, {10, 5, 80, 40}},  // read standardised first
    };
    for (const auto& c : cases) EXPECT_EQ(c.in.insetBy(c.dx, c.dy), c.out) << c.in << " by " << c.dx << ", " << c.dy;

    EXPECT_TRUE(Rect::null().isNull());
    EXPECT_TRUE(Rect::null().isEmpty());
    // The zero rect at the origin is distinct from the null rect, which reports both null and
    // empty.
    EXPECT_FALSE(Rect{}.isNull());
    EXPECT_NE(Rect::null(), Rect{});
}

TEST(ViewGeometry, fullScreenRotatedFrameIsExact) {
    // A player turned a quarter turn to fill a 320 x 568 screen.
    auto view = ui::View::initWithFrame({0, 0, 320, 180});
    // The rotation is set before the frame, so setFrame sizes the bounds to the turned box: a 320
    // x 568 frame gives 568 x 320 bounds around center 160, 284.
    view->setTransform(AffineTransform::makeRotation(-M_PI_2));
    view->setFrame({0, 0, 320, 568});
    EXPECT_EQ(view->frame(), (Rect{0, 0, 320, 568}));
    EXPECT_EQ(view->bounds(), (Rect{0, 0, 568, 320}));
    EXPECT_EQ(view->center(), (Point{160, 284}));
    EXPECT_EQ(view->transform(), AffineTransform::makeRotation(-M_PI_2));
    // Back to identity: the frame shows the landscape bounds again.
    view->setTransform(AffineTransform::identity());
    // With identity, the 568 x 320 bounds centred on 160, 284 give origin x 160 - 284 = -124 and y
    // 284 - 160 = 124.
    EXPECT_EQ(view->frame(), (Rect{-124, 124, 568, 320}));
}

TEST(ViewGeometry, frameFollowsScaleAndKeepsItOnSet) {
    auto view = ui::View::initWithFrame({10, 20, 100, 50});
    view->setTransform(AffineTransform::makeScale(2, 2));
    // Scale 2 about center 60, 45 doubles the 100 x 50 bounds to 200 x 100, giving origin 60 - 100
    // = -40 and 45 - 50 = -5.
    EXPECT_EQ(view->frame(), (Rect{-40, -5, 200, 100}));
    view->setFrame({0, 0, 40, 20});
    // Under scale 2 the new frame is halved into the bounds, 40 x 20 becoming 20 x 10, and the
    // transform is kept.
    EXPECT_EQ(view->bounds().size, (ui::Size{20, 10}));
    EXPECT_EQ(view->frame(), (Rect{0, 0, 40, 20}));
}

TEST(ViewGeometry, convertPointThroughRotatedAndScrolledViews) {
    auto root = ui::View::initWithFrame({0, 0, 320, 568});
    auto turned = ui::View::initWithFrame({0, 0, 320, 568});
    turned->setTransform(AffineTransform::makeRotation(-M_PI_2));
    turned->setFrame({0, 0, 320, 568});
    root->addSubview(turned);
    auto child = ui::View::initWithFrame({10, 20, 100, 40});
    turned->addSubview(child);

    // The child's origin lies at x = 20 from the top of the turned view's landscape bounds:
    // on screen, the landscape x axis runs upwards from the bottom edge.
    const Point onScreen = child->convertPointToView({0, 0}, root.get());
    // Relative to the bounds center 284, 160, the child's origin 10, 20 is -274, -140; turning it
    // by -90 degrees gives -140, 274, and adding the screen center 160, 284 gives 20, 558.
    EXPECT_EQ(onScreen, (Point{20, 558}));
    EXPECT_EQ(root->convertPointToView(onScreen, child.get()), (Point{0, 0}));

    // A bounds origin shifts what the subviews show (scrolling).
    auto scroller = ui::View::initWithFrame({0, 100, 320, 200});
    root->addSubview(scroller);
    auto row = ui::View::initWithFrame({0, 300, 320, 50});
    scroller->addSubview(row);
    scroller->setBounds({0, 250, 320, 200});
    // The row at y 300, less the bounds origin 250, sits at 50 inside the scroller, and the
    // scroller's frame adds 100, giving 150 in the root.
    EXPECT_EQ(row->convertRectToView(row->bounds(), root.get()), (Rect{0, 150, 320, 50}));
}

}  // namespace
