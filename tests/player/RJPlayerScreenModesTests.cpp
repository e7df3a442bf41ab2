/*
 * Checks RJPlayer's screen modes (card, full screen, floating small window and detail) on a
 * CardPlayer, whose player sits in a card inside the key window and has already been shown. Each
 * test calls a mode switch, then reads frames, transforms, parents, keyed animations and control
 * state while advancing the fixture's virtual clock. This pins both the length of each animation
 * and the moment the screen type changes. The close button's action per mode, the controls'
 * fade-in before auto-hide, and release during a move are covered as well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>

#include "tests/player/PlayerFixture.h"

using playertest::PlayerFixture;
using ui::Rect;

namespace {

// Widening 0.3f and 0.7f gives doubles slightly off 0.3 and 0.7, so these constants match
// durations built from float values exactly.
const ns::Nanos kSlideOut = ns::seconds(static_cast<double>(0.3f));
const ns::Nanos kControlsFade = ns::seconds(static_cast<double>(0.7f));

// A shown player inside a card of the feed, which lies in the key window.
struct CardPlayer : PlayerFixture {
    // The card container and a 320 × 200 container that the detail tests move the player into.
    std::shared_ptr<ui::View> card = ui::View::initWithFrame({0, 100, 320, 180});
    std::shared_ptr<ui::View> detail = ui::View::initWithFrame({0, 64, 320, 200});
    CardPlayer() {
        window->addSubview(card);
        card->addSubview(player);
        // The player is shown before each test, so later alpha and layout checks start from a
        // visible view.
        untilShown();
    }
    bool frontOf(const std::shared_ptr<ui::View>& parent) const {
        // The player must be a direct child of the parent and its last subview, meaning it is
        // topmost.
        return player->superview() == parent && parent->subviews().back() == player;
    }
};

TEST(RJPlayerScreenModes, fullScreenTurnsByExactQuarterTurnsOnTheKeyWindow) {
    struct Case {
        long orientation;
        ui::AffineTransform transform;
    };
    // The rotation depends on the orientation code, but in every row the view fills the 320 × 568
    // screen while its layer, overlay and 40-point bottom bar are laid out landscape at 568 × 320.
    const Case cases[] = {
        {4, {0, -1, 1, 0, 0, 0}},  // landscape left: a quarter turn back
        {3, {0, 1, -1, 0, 0, 0}},  // landscape right: a quarter turn forward
        {1, ui::AffineTransform::identity()},
    };
    for (const auto& c : cases) {
        CardPlayer f;
        auto& p = *f.player;
        p.toFullScreenWithInterfaceOrientation(c.orientation);
        EXPECT_EQ(p.transform(), c.transform) << c.orientation;
        EXPECT_EQ(p.frame(), (Rect{0, 0, 320, 568})) << c.orientation;
        EXPECT_EQ(p.playerLayer()->frame(), (Rect{0, 0, 568, 320})) << c.orientation;
        EXPECT_EQ(p.backView()->frame(), (Rect{0, 0, 568, 320})) << c.orientation;
        EXPECT_EQ(p.bottomView()->frame(), (Rect{0, 280, 568, 40})) << c.orientation;
        EXPECT_TRUE(f.frontOf(f.window)) << c.orientation;
        EXPECT_TRUE(p.fullScreenBtn()->isSelected()) << c.orientation;
        EXPECT_EQ(p.screenType(), RJScreenTypeFullScreen) << c.orientation;
        EXPECT_FALSE(p.titleView()->isHidden()) << c.orientation;
        EXPECT_TRUE(p.closeBtn()->isHidden()) << c.orientation;
        EXPECT_TRUE(p.animations().empty()) << c.orientation;  // nothing is animated
    }
}

TEST(RJPlayerScreenModes, floatingWindowSlidesInFromBeyondTheRightEdge) {
    struct Case {
        ui::Size screen;
        Rect start;
        Rect end;
    };
    // The floating window is half the screen wide and 0.65 of that tall, and it sits on the bottom
    // edge. For 375 × 667 that is 187.5 × 121.875 at y = 667 − 121.875 = 545.125. It starts at x =
    // screen width and ends at width / 2.
    const Case cases[] = {
        {{320, 568}, {320, 464, 160, 104}, {160, 464, 160, 104}},
        {{375, 667}, {375, 545.125, 187.5, 121.875}, {187.5, 545.125, 187.5, 121.875}},
    };
    for (const auto& c : cases) {
        ui::Screen::mainScreen().setSize(c.screen);
        CardPlayer f;
        auto& p = *f.player;
        for (int pass = 0; pass < 2; ++pass) {  // a second call while floating starts over
            p.toSmallScreen();
            const ns::Nanos now = f.main.loop().now();
            EXPECT_EQ(p.frame(), c.end) << c.screen.width << " pass " << pass;
            // The model frame is already at its end while the presented frame is still at its
            // start.
            EXPECT_EQ(p.presentationFrame(now), c.start) << c.screen.width << " pass " << pass;
            ASSERT_NE(p.animationForKey("center"), nullptr);
            EXPECT_EQ(p.animationForKey("center")->duration, ns::millis(500));
            EXPECT_EQ(p.playerLayer()->frame(), (Rect{0, 0, c.end.size.width, c.end.size.height}));
            EXPECT_EQ(p.backView()->frame(), p.playerLayer()->frame());
            EXPECT_TRUE(f.frontOf(f.window));
            EXPECT_EQ(p.screenType(), RJScreenTypeSmallScreen);
            EXPECT_FALSE(p.closeBtn()->isHidden());
            EXPECT_TRUE(p.titleView()->isHidden());
            EXPECT_EQ(p.closeBtn()->eventsForTarget(&p, ui::Control::actionName(&RJPlayer::colseTheVideo)),
                      ui::ControlEvent::TouchUpInside);
            // Stopping mid-slide lets the second pass show that a new call restarts the animation
            // from beyond the edge.
            f.main.advance(ns::millis(300));
        }
    }
}

TEST(RJPlayerScreenModes, movesIntoTheCardTakeTheirTimeByTheModeLeft) {
    struct Case {
        const char* what;
        std::function<void(CardPlayer&)> arrange;
        bool throughOrientationForm;
        ns::Nanos slideOut;    // before the player leaves the floating window
        ns::Nanos frameMove;   // the frame change into the card
        RJScreenType leaving;
    };
    // Leaving full screen animates the bounds for 500 ms. Leaving the floating window through the
    // orientation form first slides out for 0.3 s, while the plain reduction skips that. The card
    // and detail cases move without animation.
    const Case cases[] = {
        {"from full screen", [](CardPlayer& f) { f.player->toFullScreenWithInterfaceOrientation(4); }, false, 0,
         ns::millis(500), RJScreenTypeFullScreen},
        {"from full screen, orientation form", [](CardPlayer& f) { f.player->toFullScreenWithInterfaceOrientation(4); },
         true, 0, ns::millis(500), RJScreenTypeFullScreen},
        {"from the card", [](CardPlayer&) {}, true, 0, 0, RJScreenTypeCell},
        {"from the detail area", [](CardPlayer& f) { f.player->setScreenType(RJScreenTypeDetail); }, true, 0, 0,
         RJScreenTypeDetail},
        {"from the floating window", [](CardPlayer& f) { f.player->toSmallScreen(); }, true, kSlideOut, 0,
         RJScreenTypeSmallScreen},
        {"from the floating window, no slide-out", [](CardPlayer& f) { f.player->toSmallScreen(); }, false, 0, 0,
         RJScreenTypeSmallScreen},
    };
    for (const auto& c : cases) {
        CardPlayer f;
        auto& p = *f.player;
        c.arrange(f);
        // One second lets every entry animation finish before the move begins.
        f.main.advance(ns::seconds(1));
        // Showing the controls first lets the cases without a slide-out prove that the move hides
        // them at once.
        p.backView()->setAlpha(1);
        if (c.throughOrientationForm) {
            p.reductionWithInterfaceOrientation(f.card);
        } else {
            p.reduction(f.card);
        }
        if (c.slideOut > 0) {
            // Out past the right edge first, still floating on the window.
            EXPECT_TRUE(f.frontOf(f.window)) << c.what;
            EXPECT_EQ(p.frame().x(), 320) << c.what;
            EXPECT_EQ(p.animationForKey("center")->duration, c.slideOut) << c.what;
            EXPECT_EQ(p.screenType(), c.leaving) << c.what;
            // One nanosecond before the slide-out ends, the player is still on the window.
            f.main.advance(c.slideOut - 1);
            EXPECT_TRUE(f.frontOf(f.window)) << c.what;
            // The slide-out ends; the move into the card then takes no time.
            f.main.advance(1);
        } else {
            EXPECT_EQ(p.backView()->alpha(), 0) << c.what;
            EXPECT_EQ(p.screenType(), c.leaving) << c.what;  // it changes when the move ends
        }
        EXPECT_TRUE(f.frontOf(f.card)) << c.what;
        EXPECT_EQ(p.frame(), (Rect{0, 0, 320, 180})) << c.what;
        EXPECT_TRUE(p.transform().isIdentity()) << c.what;
        const ui::Animation* move = p.animationForKey("bounds");
        if (c.frameMove > 0) {
            ASSERT_NE(move, nullptr) << c.what;
            EXPECT_EQ(move->duration, c.frameMove) << c.what;
        } else {
            EXPECT_EQ(move, nullptr) << c.what;
        }

        f.main.advance(c.frameMove);
        // drain runs the pending completions, which is when the screen type becomes the card.
        f.main.drain();
        EXPECT_EQ(p.screenType(), RJScreenTypeCell) << c.what;
        EXPECT_FALSE(p.fullScreenBtn()->isSelected()) << c.what;
        EXPECT_FALSE(p.titleView()->isHidden()) << c.what;
        EXPECT_TRUE(p.closeBtn()->isHidden()) << c.what;
        EXPECT_EQ(p.playerLayer()->frame(), (Rect{0, 0, 320, 180})) << c.what;
        EXPECT_EQ(p.bottomView()->frame(), (Rect{0, 140, 320, 40})) << c.what;
        // The controls fade in over 0.7 s, and only then does the auto-hide start.
        EXPECT_EQ(p.backView()->alpha(), 1) << c.what;
        ASSERT_NE(p.backView()->animationForKey("alpha"), nullptr) << c.what;
        EXPECT_EQ(p.backView()->animationForKey("alpha")->duration, kControlsFade) << c.what;
        // The auto-hide timer is created only after the 0.7 s fade-in ends.
        EXPECT_EQ(p.handleBackTime(), nullptr) << c.what;
        f.main.advance(kControlsFade);
        ASSERT_NE(p.handleBackTime(), nullptr) << c.what;
        // Five seconds of the auto-hide timer hide the controls again.
        f.main.advance(ns::seconds(5));
        EXPECT_EQ(p.backView()->alpha(), 0) << c.what;
    }
}

// The detail move takes the player out of any superview for its 500 ms and keeps the full-screen
// type until the move ends. Then the player is front in the detail container, and its close button
// is wired only to colseDetailVideo.
TEST(RJPlayerScreenModes, detailMoveHappensDetachedAndEndsWithTheDetailCloseAction) {
    CardPlayer f;
    auto& p = *f.player;
    p.toFullScreenWithInterfaceOrientation(4);
    p.toDetailScreen(f.detail);
    EXPECT_EQ(p.superview(), nullptr);
    EXPECT_EQ(p.backView()->alpha(), 0);
    EXPECT_EQ(p.frame(), (Rect{0, 0, 320, 200}));
    ASSERT_NE(p.animationForKey("bounds"), nullptr);
    EXPECT_EQ(p.animationForKey("bounds")->duration, ns::millis(500));
    EXPECT_EQ(p.screenType(), RJScreenTypeFullScreen);

    f.main.advance(ns::millis(500));
    EXPECT_TRUE(f.frontOf(f.detail));
    EXPECT_EQ(p.screenType(), RJScreenTypeDetail);
    EXPECT_FALSE(p.fullScreenBtn()->isSelected());
    EXPECT_FALSE(p.closeBtn()->isHidden());
    EXPECT_TRUE(p.titleView()->isHidden());
    EXPECT_EQ(p.closeBtn()->eventsForTarget(&p, ui::Control::actionName(&RJPlayer::colseDetailVideo)),
              ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(p.closeBtn()->targetCount(), 1u);

    // Controls hidden again during their fade-in: no auto-hide is started.
    f.main.advance(ns::millis(300));
    // The single tap hides the controls 300 ms into their fade-in, so no auto-hide timer is ever
    // set.
    p.handleSingleTap();
    f.main.advance(ns::seconds(1));
    EXPECT_EQ(p.backView()->alpha(), 0);
    EXPECT_EQ(p.handleBackTime(), nullptr);
}

// A release while a move into a container is under way (the detail move, the floating window's
// slide-out) ends the move without putting the view anywhere or showing its controls.
TEST(RJPlayerScreenModes, aPlayerReleasedDuringAMoveIsNotPutIntoItsContainer) {
    // Each move is interrupted by a release 100 ms in, and the test expects both containers to
    // stay empty with no timer set.
    const std::pair<const char*, bool> cases[] = {{"detail move", true}, {"slide-out of the floating window", false}};
    for (const auto& [name, detailMove] : cases) {
        SCOPED_TRACE(name);
        CardPlayer f;
        RJPlayer& p = *f.player;
        if (detailMove) {
            p.toDetailScreen(f.detail);
        } else {
            p.toSmallScreen();
            f.main.advance(ns::seconds(1));
            p.reductionWithInterfaceOrientation(f.card);
        }
        f.main.advance(ns::millis(100));
        p.releaseVKPlayer();

        f.main.advance(ns::seconds(2));
        EXPECT_EQ(p.superview(), nullptr);
        EXPECT_TRUE(f.detail->subviews().empty());
        EXPECT_TRUE(f.card->subviews().empty());
        EXPECT_EQ(p.handleBackTime(), nullptr);
    }
}

}  // namespace
