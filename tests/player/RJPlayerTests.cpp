/*
 * Tests RJPlayer's overlay on the fixture's 320 × 180 player. They cover each overlay view's
 * frame, the order of subviews, control images and target-action wiring, label styling, and
 * relayout by changeFrame when the layer turns landscape. They also cover the layout when images
 * are missing, how setScreenType switches between title bar and close button, and how the single
 * and double taps interact. Frames are compared as exact numbers, so the layout formulas can be
 * traced from the expected values.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/ui/GradientLayer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "tests/player/PlayerFixture.h"
#include "tests/support/TestSupport.h"

using playertest::PlayerBundle;
using playertest::PlayerFixture;
using ui::Rect;

namespace {

// The bar sits at 180 − 40 = 140. The play button is centred at ((320 − 30) / 2, (180 − 30) / 2) =
// (145, 75). The full-screen button is at 320 − 10 − 30 = 280, and the right label at 280 − 55 =
// 225. The slider spans from 60 to 225, which is 165 wide.
TEST(RJPlayer, overlayFramesOnACardSizedPlayer) {
    PlayerFixture f;
    auto& p = *f.player;
    EXPECT_EQ(p.backView()->frame(), (Rect{0, 0, 320, 180}));
    EXPECT_EQ(p.bottomView()->frame(), (Rect{0, 140, 320, 40}));
    EXPECT_EQ(p.titleView()->frame(), (Rect{0, 0, 320, 33}));
    EXPECT_EQ(f.tagged(p.titleView(), RJPlayer::kTitleLabelTag)->frame(), (Rect{15, 0, 290, 33}));
    EXPECT_EQ(p.closeBtn()->frame(), (Rect{5, 5, 30, 30}));
    EXPECT_EQ(p.leftTimeLabel()->frame(), (Rect{0, 0, 60, 40}));
    EXPECT_EQ(p.fullScreenBtn()->frame(), (Rect{280, 5, 30, 30}));
    EXPECT_EQ(p.rightTimeLabel()->frame(), (Rect{225, 0, 60, 40}));
    EXPECT_EQ(p.progressSlider()->frame(), (Rect{60, 0, 165, 40}));
    EXPECT_EQ(p.playOrPauseBtn()->frame(), (Rect{145, 75, 30, 30}));
    EXPECT_EQ(f.tagged(p.bottomView(), RJPlayer::kBottomBackgroundTag)->frame(), (Rect{0, 0, 320, 40}));

    // The tree in its order, later children above earlier ones.
    EXPECT_EQ(p.backView()->superview().get(), &p);
    const auto& overlay = p.backView()->subviews();
    // Later children draw above earlier ones, so the title view is topmost and the play button
    // lowest.
    ASSERT_EQ(overlay.size(), 4u);
    EXPECT_EQ(overlay[0], p.playOrPauseBtn());
    EXPECT_EQ(overlay[1], p.bottomView());
    EXPECT_EQ(overlay[2], p.closeBtn());
    EXPECT_EQ(overlay[3], p.titleView());
    const auto& bar = p.bottomView()->subviews();
    ASSERT_EQ(bar.size(), 5u);
    // The tagged background comes first in the bar, behind its controls.
    EXPECT_EQ(bar[0]->tag(), RJPlayer::kBottomBackgroundTag);
    EXPECT_EQ(bar[1], p.fullScreenBtn());
    EXPECT_EQ(bar[4], p.progressSlider());
    ASSERT_FALSE(p.titleView()->layer()->sublayers().empty());
    auto gradient = std::dynamic_pointer_cast<ui::GradientLayer>(p.titleView()->layer()->sublayers()[0]);
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->startPoint(), (ui::Point{0, -3}));
    EXPECT_EQ(gradient->colors(), (std::vector<ui::Color>{ui::Color::blackColor(), ui::Color::clearColor()}));

    // Lazy getters hand back the same views.
    EXPECT_EQ(p.backView(), p.backView());
    EXPECT_EQ(p.closeBtn(), p.closeBtn());
}

TEST(RJPlayer, controlsCarryTheirImagesByNameAndTheirActions) {
    PlayerFixture f;
    auto& p = *f.player;
    using ui::ControlStateBits::Normal;
    using ui::ControlStateBits::Selected;
    struct ImageCase {
        const char* what;
        std::shared_ptr<ui::Image> image;
        const char* name;
    };
    // PlayerBundle::nameOf maps each image back to the name it was loaded by.
    const ImageCase images[] = {
        {"play button, normal", p.playOrPauseBtn()->imageForState(Normal), "pause"},
        {"play button, selected", p.playOrPauseBtn()->imageForState(Selected), "play"},
        {"full-screen button, normal", p.fullScreenBtn()->imageForState(Normal), "fullscreen"},
        {"full-screen button, selected", p.fullScreenBtn()->imageForState(Selected), "nonfullscreen"},
        {"close button, normal", p.closeBtn()->imageForState(Normal), "close"},
        {"close button, selected", p.closeBtn()->imageForState(Selected), "close"},
        {"slider thumb", p.progressSlider()->thumbImageForState(Normal), "dot"},
    };
    for (const auto& c : images) EXPECT_EQ(PlayerBundle::nameOf(c.image), c.name) << c.what;

    struct ActionCase {
        const char* what;
        std::shared_ptr<ui::Control> control;
        std::string action;
        ui::ControlEvents events;
    };
    // The slider carries three targets: touch-down, value-changed and the drag-end mask 448. Every
    // other control carries exactly one.
    const ActionCase actions[] = {
        {"play", p.playOrPauseBtn(), ui::Control::actionName(&RJPlayer::PlayOrPause), ui::ControlEvent::TouchUpInside},
        {"full screen", p.fullScreenBtn(), ui::Control::actionName(&RJPlayer::fullScreenAction), ui::ControlEvent::TouchUpInside},
        {"close", p.closeBtn(), ui::Control::actionName(&RJPlayer::colseTheVideo), ui::ControlEvent::TouchUpInside},
        {"drag begins", p.progressSlider(), ui::Control::actionName(&RJPlayer::TouchBeganProgress), ui::ControlEvent::TouchDown},
        {"drag moves", p.progressSlider(), ui::Control::actionName(&RJPlayer::changeProgress), ui::ControlEvent::ValueChanged},
        {"drag ends", p.progressSlider(), ui::Control::actionName(&RJPlayer::updateProgress), 448},
    };
    for (const auto& c : actions) {
        EXPECT_EQ(c.control->eventsForTarget(&p, c.action), c.events) << c.what;
        EXPECT_EQ(c.control->targetCount(), c.control == p.progressSlider() ? 3u : 1u) << c.what;
    }
    for (const auto& button : {p.playOrPauseBtn(), p.fullScreenBtn(), p.closeBtn()}) {
        EXPECT_EQ(button->buttonType(), ui::ButtonType::Custom);
        EXPECT_TRUE(button->showsTouchWhenHighlighted());
    }

    // The labels' look: centred small times, a larger title; all white and shrinking to fit.
    auto title = std::dynamic_pointer_cast<ui::Label>(p.titleView()->viewWithTag(RJPlayer::kTitleLabelTag));
    // The title label is reached by its tag, so the cast confirms the tagged view is a label.
    ASSERT_NE(title, nullptr);
    struct LabelCase {
        const char* what;
        std::shared_ptr<ui::Label> label;
        double fontSize;
        ui::TextAlignment alignment;
    };
    for (const LabelCase& c : {LabelCase{"elapsed", p.leftTimeLabel(), 11, ui::TextAlignment::Center},
                               LabelCase{"total", p.rightTimeLabel(), 11, ui::TextAlignment::Center},
                               LabelCase{"title", title, 17, ui::TextAlignment::Left}}) {
        EXPECT_EQ(c.label->font(), ui::Font::systemFontOfSize(c.fontSize)) << c.what;
        EXPECT_EQ(c.label->textAlignment(), c.alignment) << c.what;
        EXPECT_EQ(c.label->textColor(), ui::Color::whiteColor()) << c.what;
        EXPECT_TRUE(c.label->adjustsFontSizeToFitWidth()) << c.what;
    }
    EXPECT_EQ(p.leftTimeLabel()->backgroundColor(), ui::Color::clearColor());
    auto background = p.bottomView()->viewWithTag(RJPlayer::kBottomBackgroundTag);
    EXPECT_EQ(background->backgroundColor(), ui::Color::blackColor());
    EXPECT_EQ(background->alpha(), 0.5);
    // The bar and the title view have no background of their own; the bar's tagged child and the
    // gradient supply their look.
    EXPECT_EQ(p.bottomView()->backgroundColor(), std::nullopt);
    EXPECT_EQ(p.titleView()->backgroundColor(), std::nullopt);

    auto gradient = std::dynamic_pointer_cast<ui::GradientLayer>(p.titleView()->layer()->sublayers().at(0));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->endPoint(), (ui::Point{0, 1}));
    // The gradient fills the 320 × 33 title view.
    EXPECT_EQ(gradient->frame(), (Rect{0, 0, 320, 33}));
}

// Without any mode call, a player is in the card mode, shows the title bar, hides the close
// button, keeps the overlay transparent and holds the fixture's address.
TEST(RJPlayer, freshPlayerIsInTheCardModeWithTheOverlayTransparent) {
    PlayerFixture f;
    auto& p = *f.player;
    EXPECT_EQ(p.screenType(), RJScreenTypeCell);
    EXPECT_FALSE(p.titleView()->isHidden());
    EXPECT_TRUE(p.closeBtn()->isHidden());
    EXPECT_EQ(p.backView()->alpha(), 0);
    EXPECT_EQ(p.backgroundColor(), ui::Color::blackColor());
    EXPECT_EQ(p.videoURLStr(), "http://127.0.0.1/a.mp4");
    EXPECT_EQ(p.progressSlider()->minimumValue(), 0);
    EXPECT_EQ(p.progressSlider()->minimumTrackTintColor(), ui::Color::redColor());
    EXPECT_EQ(p.progressSlider()->eventsForTarget(&p, ui::Control::actionName(&RJPlayer::updateProgress)), 448u);
    EXPECT_TRUE(p.playOrPauseBtn()->showsTouchWhenHighlighted());
    EXPECT_EQ(p.closeBtn()->layer()->cornerRadius(), 15);
}

// changeFrame lays the overlay out from the player layer's frame. At 568 × 320 the full-screen
// button is at 568 − 40 = 528, the right label at 528 − 55 = 473, and the slider is 473 − 60 = 413
// wide. The play button is centred at (269, 145).
TEST(RJPlayer, changeFrameFollowsTheLandscapeLayerAndKeepsImageSizes) {
    PlayerFixture f;
    auto& p = *f.player;
    class OtherGradient : public ui::GradientLayer {};
    auto foreign = std::make_shared<OtherGradient>();
    foreign->setFrame({1, 2, 3, 4});
    // A sublayer of a GradientLayer subclass checks that only gradients of the exact type are
    // resized.
    p.titleView()->layer()->addSublayer(foreign);

    p.playerLayer()->setFrame({0, 0, 568, 320});
    p.changeFrame();
    EXPECT_EQ(p.backView()->frame(), (Rect{0, 0, 568, 320}));
    EXPECT_EQ(p.bottomView()->frame(), (Rect{0, 280, 568, 40}));
    EXPECT_EQ(p.titleView()->frame(), (Rect{0, 0, 568, 33}));
    EXPECT_EQ(f.tagged(p.titleView(), RJPlayer::kTitleLabelTag)->frame(), (Rect{15, 0, 538, 33}));
    EXPECT_EQ(p.fullScreenBtn()->frame(), (Rect{528, 5, 30, 30}));
    EXPECT_EQ(p.rightTimeLabel()->frame(), (Rect{473, 0, 60, 40}));
    EXPECT_EQ(p.progressSlider()->frame(), (Rect{60, 0, 413, 40}));
    EXPECT_EQ(p.playOrPauseBtn()->frame(), (Rect{269, 145, 30, 30}));
    EXPECT_EQ(f.tagged(p.bottomView(), RJPlayer::kBottomBackgroundTag)->frame(), (Rect{0, 0, 568, 40}));
    EXPECT_EQ(p.titleView()->layer()->sublayers()[0]->bounds(), (Rect{0, 0, 568, 33}));
    EXPECT_EQ(foreign->frame(), (Rect{1, 2, 3, 4}));  // a subclass is not the gradient kind

    // Setting the card-sized layer back restores the card layout.
    p.playerLayer()->setFrame({0, 0, 320, 180});
    p.changeFrame();
    EXPECT_EQ(p.fullScreenBtn()->frame(), (Rect{280, 5, 30, 30}));
}

TEST(RJPlayer, missingImagesGiveZeroSizedButtonsWhereTheFormulasPutThem) {
    // With no images the buttons have zero size, so their origins land on the points the formulas
    // centre on: (160, 90) for play, and (310, 20) for full screen, which is 320 − 10 across and
    // half the 40-point bar down.
    PlayerFixture f(0);
    auto& p = *f.player;
    EXPECT_EQ(p.playOrPauseBtn()->frame(), (Rect{160, 90, 0, 0}));
    EXPECT_EQ(p.fullScreenBtn()->frame(), (Rect{310, 20, 0, 0}));
    EXPECT_EQ(p.rightTimeLabel()->frame(), (Rect{255, 0, 60, 40}));  // ends 5 short of the bar's end
    EXPECT_EQ(p.progressSlider()->frame(), (Rect{60, 0, 195, 40}));
}

TEST(RJPlayer, screenTypeSwitchesBetweenTitleBarAndCloseButton) {
    PlayerFixture f;
    auto& p = *f.player;
    const auto closeAction = ui::Control::actionName(&RJPlayer::colseTheVideo);
    const auto detailAction = ui::Control::actionName(&RJPlayer::colseDetailVideo);
    struct Case {
        RJScreenType type;
        bool closeShown;
    };
    // Only types 1 and 2 show the close button. Every other value, including 5 and −1, shows the
    // title bar.
    for (const Case c : {Case{1, true}, Case{2, true}, Case{0, false}, Case{3, false}, Case{5, false}, Case{-1, false}}) {
        p.setScreenType(c.type);
        EXPECT_EQ(p.screenType(), c.type);
        EXPECT_EQ(p.closeBtn()->isHidden(), !c.closeShown) << c.type;
        EXPECT_EQ(p.titleView()->isHidden(), c.closeShown) << c.type;
    }
    // Switching between types 2 and 1 swaps the close button's action, so exactly one target
    // remains after each change.
    p.setScreenType(2);
    EXPECT_EQ(p.closeBtn()->eventsForTarget(&p, closeAction), 0u);
    EXPECT_EQ(p.closeBtn()->eventsForTarget(&p, detailAction), ui::ControlEvent::TouchUpInside);
    p.setScreenType(1);
    EXPECT_EQ(p.closeBtn()->eventsForTarget(&p, closeAction), ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(p.closeBtn()->eventsForTarget(&p, detailAction), 0u);
    EXPECT_EQ(p.closeBtn()->targetCount(), 1u);

    // Before the overlay exists only the value is stored.
    auto bare = RJPlayer::initWithFrame({0, 0, 320, 180});
    // Without an overlay, setScreenType stores the type and builds no close button or title view.
    bare->setScreenType(1);
    EXPECT_EQ(bare->screenType(), 1);
    EXPECT_EQ(bare->storedCloseBtn(), nullptr);
    EXPECT_EQ(bare->storedTitleView(), nullptr);
}

TEST(RJPlayer, singleTapTogglesOnlyAfterTheDoubleTapFailsAndDoubleTapNeverToggles) {
    PlayerFixture f;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    window->addSubview(f.player);
    f.untilShown();  // an invisible player takes no touches
    // The second recognizer is the double tap that needs two taps.
    ASSERT_EQ(f.player->gestureRecognizers().size(), 2u);
    auto twice = std::dynamic_pointer_cast<ui::TapGestureRecognizer>(f.player->gestureRecognizers()[1]);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->numberOfTapsRequired(), 2);
    int doubles = 0;
    twice->addTarget([&](ui::GestureRecognizer&) { ++doubles; });
    auto overlay = f.player->backView();

    // A tap is a touch that ends 40 ms after it begins.
    auto tap = [&] {
        window->sendTouchBegan({100, 60});
        f.main.advance(ns::millis(40));
        window->sendTouchEnded({100, 60});
    };
    tap();
    f.main.advance(ns::millis(300));
    // At 340 ms the single tap is still held back, so the overlay is still hidden.
    EXPECT_EQ(overlay->alpha(), 0);  // the double tap may still come
    f.main.advance(ns::millis(100));
    // By 440 ms the double tap has failed, and the single tap has shown the overlay with a 0.5 s
    // fade.
    EXPECT_EQ(overlay->alpha(), 1);
    ASSERT_NE(overlay->animationForKey("alpha"), nullptr);
    EXPECT_EQ(overlay->animationForKey("alpha")->duration, ns::seconds(0.5));

    f.main.advance(ns::seconds(0.5));  // fade-in over: the auto-hide timer runs
    ASSERT_NE(f.player->handleBackTime(), nullptr);
    // The auto-hide timer hides the overlay after 5 s.
    f.main.advance(ns::seconds(5));
    EXPECT_EQ(overlay->alpha(), 0);
    f.main.advance(ns::seconds(0.5));
    // Half a second later, the timer has been cleared.
    EXPECT_EQ(f.player->handleBackTime(), nullptr);

    tap();
    f.main.advance(ns::millis(100));
    tap();
    f.main.advance(ns::seconds(2));
    // Two taps 140 ms apart count as one double tap, and the overlay stays hidden because the
    // single tap never fires.
    EXPECT_EQ(doubles, 1);
    EXPECT_EQ(overlay->alpha(), 0);
}

}  // namespace
