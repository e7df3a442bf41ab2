/*
 * Checks the ViewGeometry helpers against the frames of real views: each setter changes only its
 * part of the frame, the readers derive edges and corners from origin and size, a null view reads
 * as zero and is ignored by setters, the helpers work on the frame rather than the bounds of a
 * rotated view, and fitting a frame with a NaN side still shrinks the other side.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "player/ViewGeometry.h"

using ui::Rect;

namespace {

// One setter call, applied to a fresh view built with the `before` frame, and the frame expected
// after it, given as x, y, width, height.
struct Case {
    const char* name;
    Rect before;
    std::function<void(ui::View*)> act;
    Rect after;
};

TEST(ViewGeometry, settersChangeOnePartOfTheFrame) {
    // The bottom and right setters move the view and keep its size: bottom 100 with height 40 puts
    // y at 60, and right 100 with width 30 puts x at 70. Fitting 400x200 into 100x100 gives
    // 100x50, which keeps the shape, while frames already inside the size stay as they are.
    const Case cases[] = {
        {"setOrigin", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setOrigin(v, {1, 2}); }, {1, 2, 30, 40}},
        {"setSize", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setSize(v, {5, 6}); }, {10, 20, 5, 6}},
        {"setHeightKeepsTop", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setHeight(v, 7); }, {10, 20, 30, 7}},
        {"setWidthKeepsLeft", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setWidth(v, 7); }, {10, 20, 7, 40}},
        {"setTop", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setTop(v, 0); }, {10, 0, 30, 40}},
        {"setLeft", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setLeft(v, 160); }, {160, 20, 30, 40}},
        {"setBottomMoves", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setBottom(v, 100); }, {10, 60, 30, 40}},
        {"setRightMoves", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::setRight(v, 100); }, {70, 20, 30, 40}},
        {"scaleBy", {10, 20, 30, 40}, [](ui::View* v) { ViewGeometry::scaleBy(v, 2); }, {10, 20, 60, 80}},
        {"moveBy", {25, 25, 50, 50}, [](ui::View* v) { ViewGeometry::moveBy(v, {5, -5}); }, {30, 20, 50, 50}},
        {"fitBothSteps", {0, 0, 400, 200}, [](ui::View* v) { ViewGeometry::fitInSize(v, {100, 100}); }, {0, 0, 100, 50}},
        {"fitWidthFactorOne", {0, 0, 100, 80}, [](ui::View* v) { ViewGeometry::fitInSize(v, {100, 100}); }, {0, 0, 100, 80}},
        {"fitSmallUnchanged", {0, 0, 50, 40}, [](ui::View* v) { ViewGeometry::fitInSize(v, {100, 100}); }, {0, 0, 50, 40}},
        {"fitZeroHeight", {5, 6, 200, 0}, [](ui::View* v) { ViewGeometry::fitInSize(v, {100, 100}); }, {5, 6, 100, 0}},
        {"fitZeroWidth", {5, 6, 0, 300}, [](ui::View* v) { ViewGeometry::fitInSize(v, {100, 100}); }, {5, 6, 0, 100}},
        {"fitKeepsOrigin", {7, 8, 300, 150}, [](ui::View* v) { ViewGeometry::fitInSize(v, {100, 100}); }, {7, 8, 100, 50}},
    };
    for (const auto& c : cases) {
        // A new view for each case, so no case sees the frame another one left behind.
        auto view = ui::View::initWithFrame(c.before);
        c.act(view.get());
        EXPECT_EQ(view->frame(), c.after) << c.name;
    }
}

TEST(ViewGeometry, readersAndMissingViews) {
    auto view = ui::View::initWithFrame({10, 20, 30, 40});
    // The readers add size to origin: bottom is 20 + 40 = 60 and right is 10 + 30 = 40.
    EXPECT_EQ(ViewGeometry::bottomRight(view.get()), (ui::Point{40, 60}));
    EXPECT_EQ(ViewGeometry::bottomLeft(view.get()), (ui::Point{10, 60}));
    EXPECT_EQ(ViewGeometry::topRight(view.get()), (ui::Point{40, 20}));
    EXPECT_EQ(ViewGeometry::bottom(view.get()), 60);
    EXPECT_EQ(ViewGeometry::right(view.get()), 40);
    EXPECT_EQ(ViewGeometry::size(view.get()), (ui::Size{30, 40}));

    // A null view reads as zero width and the origin (0, 0); the setter and fit calls below only
    // have to return without touching anything.
    EXPECT_EQ(ViewGeometry::width(nullptr), 0);
    EXPECT_EQ(ViewGeometry::origin(nullptr), (ui::Point{}));
    ViewGeometry::setLeft(nullptr, 5);  // nothing happens
    ViewGeometry::fitInSize(nullptr, {1, 1});
}

TEST(ViewGeometry, accessorsWorkOnTheTransformedFrame) {
    auto view = ui::View::initWithFrame({0, 0, 320, 180});
    // After a quarter turn the frame is 320x568 while the bounds become 568x320, so the
    // expectations show whether the accessors read the frame or the bounds.
    view->setTransform(ui::AffineTransform::makeRotation(-M_PI_2));
    view->setFrame({0, 0, 320, 568});
    EXPECT_EQ(ViewGeometry::width(view.get()), 320);
    EXPECT_EQ(ViewGeometry::height(view.get()), 568);
    ViewGeometry::setLeft(view.get(), 100);
    EXPECT_EQ(view->frame(), (Rect{100, 0, 320, 568}));
    EXPECT_EQ(view->bounds().size, (ui::Size{568, 320}));
}

TEST(ViewGeometry, fitInSizeSkipsANanDimension) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A NaN height makes the height step meaningless, but the width step still brings 400 down to
    // 100.
    auto view = ui::View::initWithFrame({0, 0, 400, nan});
    ViewGeometry::fitInSize(view.get(), {100, 100});
    EXPECT_EQ(view->frame().width(), 100);  // the width step still applies
    EXPECT_TRUE(std::isnan(view->frame().height()));
}

}  // namespace
