/*
 * Checks the frame arithmetic helpers and the view category built on them. This covers resizing,
 * moving, scaling and centring rectangles, rounding them to whole points, and formatting a frame
 * as a log line. It also covers writing changed frames back to views and updating a view's own
 * layout constraints. Most tests are tables of closures or inputs with the exact rectangle or text
 * expected, so one loop reports each failing row by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "QXUtility/Categories/View+QXUtility.h"
#include "QXUtility/QXUtility+Frame.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"

namespace {

namespace F = QXUtility::QXFrame;
using ui::Rect;

struct RectCase {
    const char* name;
    // Run only inside the loop, so each case can capture the shared rectangle by reference.
    std::function<Rect()> act;
    Rect expected;
};

// Resizing keeps the origin and moving keeps the size. Scaling keeps the centre, so {10, 20, 100,
// 50} by 2 becomes 200 by 100 around (60, 45), starting at (-40, -5). Centring uses the reference
// frame's origin too: a 100 square in {100, 50, 300, 200} centres on (250, 150) and starts at
// (200, 100).
TEST(QXFrame, arithmeticKeepsWhatItDoesNotChange) {
    const Rect r{10, 20, 100, 50};
    const std::vector<RectCase> cases = {
        {"resizeToSize", [&] { return F::resizeToSize(r, {7, 8}); }, {10, 20, 7, 8}},
        {"resizeToWidthHeight", [&] { return F::resizeToWidth(r, 7, 8); }, {10, 20, 7, 8}},
        {"resizeToWidth", [&] { return F::resizeToWidth(r, 7); }, {10, 20, 7, 50}},
        {"resizeToHeight", [&] { return F::resizeToHeight(r, 8); }, {10, 20, 100, 8}},
        {"resizeByDelta", [&] { return F::resizeByDelta(r, {1, 2}); }, {10, 20, 101, 52}},
        {"resizeByWidthHeightDelta", [&] { return F::resizeByWidthDelta(r, 1, 2); }, {10, 20, 101, 52}},
        {"resizeByWidthDelta", [&] { return F::resizeByWidthDelta(r, 1); }, {10, 20, 101, 50}},
        {"resizeByHeightDelta", [&] { return F::resizeByHeightDelta(r, 2); }, {10, 20, 100, 52}},
        {"negativeSizeIsNotClamped", [&] { return F::resizeByDelta({0, 0, 10, 10}, {-20, -20}); }, {0, 0, -10, -10}},
        {"moveToPosition", [&] { return F::moveToPosition(r, {3, 4}); }, {3, 4, 100, 50}},
        {"moveToXY", [&] { return F::moveToX(r, 3, 4); }, {3, 4, 100, 50}},
        {"moveToX", [&] { return F::moveToX(r, 3); }, {3, 20, 100, 50}},
        {"moveToY", [&] { return F::moveToY(r, 4); }, {10, 4, 100, 50}},
        {"moveByDelta", [&] { return F::moveByDelta(r, {3, 4}); }, {13, 24, 100, 50}},
        {"moveByXYDelta", [&] { return F::moveByXDelta(r, 3, 4); }, {13, 24, 100, 50}},
        {"moveByXDelta", [&] { return F::moveByXDelta(r, 3); }, {13, 20, 100, 50}},
        {"moveByYDelta", [&] { return F::moveByYDelta(r, 4); }, {10, 24, 100, 50}},
        {"scaleBy1", [&] { return F::scale(r, 1); }, r},
        {"scaleBy2", [&] { return F::scale(r, 2); }, {-40, -5, 200, 100}},
        {"scaleByHalf", [&] { return F::scale(r, 0.5); }, {35, 32.5, 50, 25}},
        {"scaleBy0", [&] { return F::scale(r, 0); }, {60, 45, 0, 0}},
        {"centerInFrame", [] { return F::centerInFrame({0, 0, 100, 100}, {100, 50, 300, 200}); }, {200, 100, 100, 100}},
        {"widerThanReference", [] { return F::centerHorizontallyInFrame({0, 0, 400, 100}, {0, 0, 300, 100}); },
         {-50, 0, 400, 100}},
        {"centerVertically", [] { return F::centerVerticallyInFrame({5, 0, 10, 10}, {0, 100, 50, 30}); },
         {5, 110, 10, 10}},
        {"fixFrame", [] { return F::fixFrame({10.5, -10.5, 99.49, std::nan("")}); }, {11, -11, 99, 0}},
        {"ipadLandscape", [] { return F::frameIpadLandscape(); }, {0, 0, 1024, 768}},
        {"ipadPortrait", [] { return F::frameIpadPortrait(); }, {0, 0, 768, 1024}},
        {"iphoneLandscape", [] { return F::frameIPhoneLandscape(); }, {0, 0, 480, 320}},
        {"iphonePortrait", [] { return F::frameIPhonePortrait(); }, {0, 0, 320, 480}},
        {"rectUpdateHeight", [] { return QXUtility::rectUpdateHeight({1, 2, 3, 4}, 9); }, {1, 2, 3, 9}},
    };
    // The two-value overloads, such as resizeToWidth(r, 7, 8), change both axes at once. A
    // rectangle wider than its reference gets a negative x, (300 - 400) / 2 = -50.
    for (const auto& c : cases) EXPECT_EQ(c.act(), c.expected) << c.name;
}

TEST(QXFrame, fixFrameDimRoundsHalvesAwayFromZeroAndMapsNaNToZero) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> cases = {
        {0.5, 1}, {-0.5, -1}, {2.5, 3}, {0.49, 0}, {std::nan(""), 0}, {inf, inf}, {-inf, -inf}};
    // Infinities pass through unchanged, unlike NaN.
    for (const auto& [in, out] : cases) EXPECT_EQ(F::fixFrameDim(in), out) << in;
}

// Origin and size are cut toward zero to int, so 10.7 becomes 10 and -3.2 becomes -3. Values
// beyond int clamp to its limits and NaN becomes 0. The ratio is width over height in two
// decimals, giving inf, -inf or nan for a zero height or a NaN width. The label is copied
// literally, never read as a format.
TEST(QXFrame, frameLineTruncatesSaturatesAndPrintsTheRatioAsTheCLibraryDoes) {
    const double big = 1e12;
    const struct {
        Rect frame;
        std::optional<std::string> label;
        const char* line;
    } cases[] = {
        {{10.7, -3.2, 320, 480}, std::nullopt, "Frame: , origin: 10x-3, size: 320x480, ratio (w/h): 0.67"},
        {{0, 0, 100, 0}, std::string("zero"), "Frame: zero, origin: 0x0, size: 100x0, ratio (w/h): inf"},
        {{0, 0, -100, 0}, std::string("%@ %d"), "Frame: %@ %d, origin: 0x0, size: -100x0, ratio (w/h): -inf"},
        {{std::nan(""), big, -big, 0}, std::string("x"),
         "Frame: x, origin: 0x2147483647, size: -2147483648x0, ratio (w/h): -inf"},
        {{0, 0, std::nan(""), 100}, std::nullopt, "Frame: , origin: 0x0, size: 0x100, ratio (w/h): nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(F::frameLine(c.frame, c.label), c.line);
}

TEST(QXFrame, printFrameWritesOneLineToTheLog) {
    sdk::Log log;
    auto capture = std::make_shared<sdk::CapturingLogger>();
    log.addLogger(capture);
    auto view = std::make_shared<ui::View>(Rect{10.7, -3.2, 320, 480});
    QXCategories::framePrint(*view, log);
    QXCategories::framePrintWithLabel(*view, std::string("card"), log);
    // The capture is read only after flush, so both lines have reached the logger; the call
    // without a label writes an empty one.
    log.flush();
    const auto messages = capture->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, "Frame: , origin: 10x-3, size: 320x480, ratio (w/h): 0.67");
    EXPECT_EQ(messages[1].message, "Frame: card, origin: 10x-3, size: 320x480, ratio (w/h): 0.67");
}

// The view is centred in the superview's frame, origin included, so a parent at (100, 50) puts it
// at (200, 100). With no parent the zero rectangle is used, giving (-100 / 2, -60 / 2) = (-50,
// -30).
TEST(ViewFrameCategory, centerInParentUsesTheSuperviewsFrameOrTheZeroRectangle) {
    const struct {
        const char* name;
        std::optional<Rect> parent;
        Rect view;
        Rect expected;
    } cases[] = {
        {"displacedParent", Rect{100, 50, 300, 200}, {0, 0, 100, 100}, {200, 100, 100, 100}},
        {"parentAtOrigin", Rect{0, 0, 300, 200}, {0, 0, 100, 100}, {100, 50, 100, 100}},
        {"noParent", std::nullopt, {7, 7, 100, 60}, {-50, -30, 100, 60}},
    };
    for (const auto& c : cases) {
        auto view = std::make_shared<ui::View>(c.view);
        std::shared_ptr<ui::View> parent;
        if (c.parent) {
            parent = std::make_shared<ui::View>(*c.parent);
            parent->addSubview(view);
        }
        QXCategories::frameCenterInParent(*view);
        EXPECT_EQ(view->frame(), c.expected) << c.name;
    }
}

TEST(ViewFrameCategory, operationsWriteTheChangedFrameBack) {
    const std::vector<std::pair<std::function<void(ui::View&)>, Rect>> cases = {
        {[](ui::View& v) { QXCategories::frameResizeToWidth(v, 7); }, {10, 20, 7, 50}},
        {[](ui::View& v) { QXCategories::frameMoveByXDelta(v, 1, 2); }, {11, 22, 100, 50}},
        {[](ui::View& v) { QXCategories::frameCenterHorizontallyInFrame(v, {0, 0, 300, 10}); }, {100, 20, 100, 50}},
        {[](ui::View& v) { QXCategories::frameResizeByDelta(v, {0.4, 0.6}); QXCategories::frameFix(v); },
         {10, 20, 100, 51}},
    };
    // Each case starts from a fresh {10, 20, 100, 50} view. The last grows it to 100.4 by 50.6,
    // and rounding brings that to 100 by 51.
    for (const auto& [op, expected] : cases) {
        auto view = std::make_shared<ui::View>(Rect{10, 20, 100, 50});
        op(*view);
        EXPECT_EQ(view->frame(), expected);
    }
}

// Only constraints added to the view itself are searched, in the order added, and only by their
// first attribute. The first match gets the new constant, and the call answers whether one was
// found.
TEST(ViewFrameCategory, constraintUpdateChangesOnlyTheFirstOwnConstraintOfTheFirstAttribute) {
    auto view = std::make_shared<ui::View>(Rect{0, 0, 10, 10});
    auto other = std::make_shared<ui::View>(Rect{0, 0, 10, 10});
    using ui::LayoutAttribute::Height;
    using ui::LayoutAttribute::Top;
    using ui::LayoutAttribute::Width;
    // With no constraints there is nothing to change, so the answer is false.
    EXPECT_FALSE(QXCategories::updateConstraintWidthValue(*view, 5));

    // Width only as the second attribute does not match.
    auto equalWidth = ui::LayoutConstraint::constraintWithItem(other, Top, view, Width, 1);
    auto width1 = ui::LayoutConstraint::constraintWithItem(view, Width, nullptr, 0, 10);
    auto width2 = ui::LayoutConstraint::constraintWithItem(view, Width, nullptr, 0, 20);
    view->addConstraint(equalWidth);
    view->addConstraint(width1);
    view->addConstraint(width2);
    // A width constraint on the superview is not the view's own.
    auto parent = std::make_shared<ui::View>();
    parent->addSubview(view);
    parent->addConstraint(ui::LayoutConstraint::constraintWithItem(view, Height, nullptr, 0, 30));

    EXPECT_TRUE(QXCategories::updateConstraintWidthValue(*view, 99));
    // width2 keeps 20 because only the first width match changes. equalWidth keeps 1 because Width
    // is only its second attribute.
    EXPECT_EQ(width1->constant(), 99);
    EXPECT_EQ(width2->constant(), 20);
    EXPECT_EQ(equalWidth->constant(), 1);
    // The height constraint lives on the parent, so the view has none of its own.
    EXPECT_FALSE(QXCategories::updateConstraintHeightValue(*view, 5));
    // equalWidth's first attribute is Top, so it now matches and takes the constant 4.
    EXPECT_TRUE(QXCategories::updateConstraintValue(*view, 4, Top));
    EXPECT_EQ(equalWidth->constant(), 4);
}

}  // namespace
