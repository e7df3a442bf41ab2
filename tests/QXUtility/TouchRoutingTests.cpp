/*
 * Checks how the QX views route touches. QXClipTouchView hit-tests its subviews, including those
 * reaching past its bounds. The passthrough views report a point inside only over a shown,
 * interactive subview, so the window hands every other touch to the view behind.
 * QXSegmentedControl reports a change once per tap. Each table case builds a fresh view tree, so
 * one case's set-up cannot leak into the next, and each failure carries the case name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "QXUtility/Views/QXClipTouchView.h"
#include "QXUtility/Views/QXPassthroughNavigationBar.h"
#include "QXUtility/Views/QXPassthroughTableView.h"
#include "QXUtility/Views/QXPassthroughView.h"
#include "QXUtility/Views/QXSegmentedControl.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace {

using ui::Rect;

// Adds a plain view with the given frame, given in the parent's coordinates, and returns it so a
// test can compare it with a hit result.
std::shared_ptr<ui::View> addChild(const std::shared_ptr<ui::View>& parent, const Rect& frame) {
    auto child = std::make_shared<ui::View>(frame);
    parent->addSubview(child);
    return child;
}

TEST(QXClipTouchView, handsTouchesToSubviewsOnlyAlsoBeyondItsEdges) {
    // A 100 x 100 view at (50, 50) with a subview reaching 20 points past its right edge and two
    // overlapping subviews.
    const struct {
        const char* name;
        std::function<void(QXClipTouchView&)> setUp;
        ui::Point p;
        int expected;  // index of the subview hit, -1 for none
    } cases[] = {
        {"emptyArea", {}, {5, 5}, -1},
        {"beyondTheRightEdge", {}, {110, 50}, 0},
        {"upperOfTwoOverlapping", {}, {45, 80}, 2},
        {"lowerWhereOnlyItLies", {}, {25, 80}, 1},
        {"clipsToBounds", [](QXClipTouchView& v) { v.setClipsToBounds(true); }, {45, 80}, -1},
        {"hidden", [](QXClipTouchView& v) { v.setHidden(true); }, {45, 80}, -1},
        {"alphaZero", [](QXClipTouchView& v) { v.setAlpha(0); }, {45, 80}, -1},
        {"alphaBelowVisibility", [](QXClipTouchView& v) { v.setAlpha(0.005); }, {45, 80}, 2},
        {"ownInteractionOff", [](QXClipTouchView& v) { v.setUserInteractionEnabled(false); }, {45, 80}, 2},
    };
    for (const auto& c : cases) {
        auto view = QXClipTouchView::initWithFrame({50, 50, 100, 100});
        // Points are in the view's own coordinates. {110, 50} lies in subview 0 (x 80 to 120),
        // past the 100-point edge. {45, 80} lies in both 1 (x 20 to 60) and 2 (x 40 to 80), and
        // the later-added 2 is expected. {25, 80} lies only in 1. {5, 5} lies inside the view but
        // on no subview, and the view itself is expected never to come back.
        std::vector<std::shared_ptr<ui::View>> subs = {
            addChild(view, {80, 40, 40, 20}),
            addChild(view, {20, 70, 40, 20}),
            addChild(view, {40, 70, 40, 20}),
        };
        // Set-up changes the outer view only: clipping, hiding or zero alpha are expected to block
        // every subview, while alpha 0.005 and the view's own interaction being off are not.
        if (c.setUp) c.setUp(*view);
        const auto hit = view->hitTest(c.p, nullptr);
        EXPECT_EQ(hit, c.expected < 0 ? nullptr : subs[static_cast<std::size_t>(c.expected)]) << c.name;
    }
}

struct PassthroughKind {
    const char* name;
    std::function<std::shared_ptr<ui::View>()> make;
};

TEST(PassthroughViews, pointIsInsideOnlyOnAShownInteractiveSubview) {
    const PassthroughKind kinds[] = {
        {"view", [] { return std::make_shared<QXPassthroughView>(Rect{0, 0, 200, 200}); }},
        {"navigationBar", [] { return std::make_shared<QXPassthroughNavigationBar>(Rect{0, 0, 200, 200}); }},
        {"tableView", [] { return std::make_shared<QXPassthroughTableView>(Rect{0, 0, 200, 200}); }},
    };
    const struct {
        const char* name;
        std::function<void(ui::View&)> setUp;
        bool inside;
    } cases[] = {
        {"shownSubview", {}, true},
        {"hiddenSubview", [](ui::View& s) { s.setHidden(true); }, false},
        {"transparentSubview", [](ui::View& s) { s.setAlpha(0); }, false},
        {"interactionOff", [](ui::View& s) { s.setUserInteractionEnabled(false); }, false},
    };
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            auto view = kind.make();
            // The subview covers 150 to 180, so {160, 160} falls on it when it is shown.
            auto sub = addChild(view, {150, 150, 30, 30});
            // A grandchild outside its parent subview does not count.
            addChild(sub, {-100, -100, 20, 20});
            if (c.setUp) c.setUp(*sub);
            EXPECT_EQ(view->pointInside({160, 160}, nullptr), c.inside) << kind.name << " " << c.name;
            EXPECT_FALSE(view->pointInside({55, 55}, nullptr)) << kind.name << " " << c.name;
            EXPECT_FALSE(view->pointInside({10, 10}, nullptr)) << kind.name << " " << c.name;
        }
        auto empty = kind.make();
        // The subview list is copied before iterating, so that removing children does not disturb
        // the loop.
        for (const auto& child : std::vector<std::shared_ptr<ui::View>>(empty->subviews())) child->removeFromSuperview();
        EXPECT_FALSE(empty->pointInside({100, 100}, nullptr)) << kind.name;
    }
}

TEST(PassthroughViews, touchesOnEmptyAreasReachTheViewBehind) {
    ui::Application::resetSharedApplication();
    auto window = std::make_shared<ui::Window>(Rect{0, 0, 200, 200});
    auto behind = addChild(window, {0, 0, 200, 200});
    auto overlay = std::make_shared<QXPassthroughView>(Rect{0, 0, 200, 200});
    window->addSubview(overlay);
    auto button = addChild(overlay, {0, 0, 50, 50});
    // {10, 10} lands on the overlay's button; {100, 100} is empty overlay area, so the window
    // falls through to the earlier-added view beneath.
    EXPECT_EQ(window->hitTest({10, 10}, nullptr), button);
    EXPECT_EQ(window->hitTest({100, 100}, nullptr), behind);
}

TEST(QXSegmentedControl, aTapOnTheSelectedSegmentReportsAChangeOnce) {
    const struct {
        const char* name;
        ui::Point tap;
        long selectedAfter;
        int changes;
    } cases[] = {
        {"selectedSegment", {50, 20}, 0, 1},
        {"otherSegment", {150, 20}, 1, 1},
    };
    for (const auto& c : cases) {
        ui::Application::resetSharedApplication();
        auto window = std::make_shared<ui::Window>(Rect{0, 0, 300, 300});
        window->makeKeyAndVisible();
        // Assuming equal segment widths, {50, 20} lands in segment 0, which is already selected,
        // and {150, 20} lands in segment 1.
        auto control = std::make_shared<QXSegmentedControl>(Rect{0, 0, 200, 40}, std::vector<std::string>{"a", "b"});
        control->setSelectedSegmentIndex(0);
        window->addSubview(control);
        int changes = 0;
        control->addTarget(&changes, "changed", ui::ControlEvent::ValueChanged, [&](ui::Control&) { ++changes; });

        // A touch beginning and ending at one point makes a tap; even a tap on the
        // already-selected segment is expected to report exactly one change.
        window->sendTouchBegan(c.tap);
        window->sendTouchEnded(c.tap);

        EXPECT_EQ(control->selectedSegmentIndex(), c.selectedAfter) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

}  // namespace
