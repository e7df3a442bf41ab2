#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "tests/player/PlayerFixture.h"

using playertest::PlayerFixture;

namespace {

const char* const kCloseDetailName = "com.wendiko.kRJPlayerCloseDetailVideoNotificationKey";

// Records every player notification: its name, its object and, for the full-screen one, the
// button's state as the observer sees it.
struct NotificationLog {
    struct Entry {
        std::string name;
        const void* object;
        bool selected = false;
    };
    std::vector<Entry> entries;
    NotificationLog() {
        for (const char* name : {kRJPlayerFinishedPlayNotificationKey, kRJPlayerCloseVideoNotificationKey,
                                 kRJPlayerFullScreenBtnNotificationKey, kRJPlayerPopDetailNotificationKey, kCloseDetailName}) {
            ns::NotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const ns::Notification& n) {
                const auto button = n.object<ui::Button>();
                entries.push_back({n.name(), n.objectId(), button && button->isSelected()});
            });
        }
    }
    ~NotificationLog() { ns::NotificationCenter::defaultCenter().removeObserver(this); }
};

struct ShownPlayer : PlayerFixture {
    std::shared_ptr<ui::View> overlay;
    ShownPlayer() {
        window->addSubview(player);
        untilShown();
        overlay = player->backView();
    }
    // A single tap shows the overlay; its fade ends half a second later.
    void showControls() {
        player->handleSingleTap();
        main.advance(ns::millis(500));
    }
};

TEST(RJPlayerControls, autoHideFiresFiveSecondsAfterTheFadeInUnlessATapHidItFirst) {
    ShownPlayer f;
    f.showControls();
    ASSERT_NE(f.player->handleBackTime(), nullptr);
    f.main.advance(ns::millis(4990));
    EXPECT_EQ(f.overlay->alpha(), 1);
    f.main.advance(ns::millis(20));
    EXPECT_EQ(f.overlay->alpha(), 0);
    f.main.advance(ns::millis(500));
    EXPECT_EQ(f.player->handleBackTime(), nullptr);

    // A second tap while shown hides at once and cancels the timer for good.
    f.showControls();
    f.main.advance(ns::seconds(1));
    f.player->handleSingleTap();
    EXPECT_EQ(f.overlay->alpha(), 0);
    EXPECT_EQ(f.overlay->animationForKey("alpha")->duration, ns::millis(500));
    f.main.advance(ns::millis(500));
    EXPECT_EQ(f.player->handleBackTime(), nullptr);
    f.main.advance(ns::seconds(10));
    EXPECT_EQ(f.overlay->alpha(), 0);

    // A tap during the fade-in reads the target value and hides; no timer is left.
    f.player->handleSingleTap();
    f.main.advance(ns::millis(200));
    f.player->handleSingleTap();
    f.main.advance(ns::seconds(1));
    EXPECT_EQ(f.overlay->alpha(), 0);
    EXPECT_EQ(f.player->handleBackTime(), nullptr);
}

TEST(RJPlayerControls, autoHideWaitsWhileTheRunLoopTracks) {
    ShownPlayer f;
    f.showControls();
    f.main.loop().setMode(ns::RunLoopMode::Tracking);
    f.main.advance(ns::seconds(8));
    EXPECT_EQ(f.overlay->alpha(), 1);
    f.main.loop().setMode(ns::RunLoopMode::Default);
    f.main.advance(ns::millis(1));
    EXPECT_EQ(f.overlay->alpha(), 0);
}

TEST(RJPlayerControls, sliderDragHoldsTheControlsAndTheReleaseSeeksInWholeSeconds) {
    ShownPlayer f;
    f.showControls();
    auto& slider = *f.player->progressSlider();
    ASSERT_EQ(slider.maximumValue(), 120);
    // The slider lies in the bottom bar, 60 to 225 points across, 140 to 180 down.
    f.window->sendTouchBegan({100, 160});
    EXPECT_EQ(f.player->handleBackTime(), nullptr);  // touch down cancels the auto-hide
    f.window->sendTouchMoved({140, 160});
    EXPECT_TRUE(f.player->isTouchDownProgress());
    const float dragged = slider.value();
    f.main.advance(ns::seconds(7));
    EXPECT_EQ(slider.value(), dragged);  // playback does not move it during the drag
    EXPECT_EQ(f.overlay->alpha(), 1);    // nor does the overlay hide

    f.window->sendTouchEnded({140, 160});
    EXPECT_FALSE(f.player->isTouchDownProgress());
    EXPECT_EQ(f.media.seekTargets().back(), av::Time::makeWithSeconds(dragged, 1));
    EXPECT_EQ(f.media.seekTargets().back().timescale(), 1);
    EXPECT_EQ(f.overlay->alpha(), 0);
    ASSERT_NE(f.overlay->animationForKey("alpha"), nullptr);
    EXPECT_EQ(f.overlay->animationForKey("alpha")->duration, ns::millis(500));
    EXPECT_EQ(f.player->handleBackTime(), nullptr);

    // A press and release without a move still seeks to the slider's value and hides.
    f.showControls();
    slider.setValue(42.6f);
    f.player->TouchBeganProgress(slider);
    f.player->updateProgress(slider);
    EXPECT_EQ(f.media.seekTargets().back(), av::Time::make(43, 1));
    EXPECT_EQ(f.overlay->alpha(), 0);
    EXPECT_EQ(f.player->handleBackTime(), nullptr);
}

TEST(RJPlayerControls, buttonsReportThroughTheirNotifications) {
    struct Case {
        const char* what;
        RJScreenType mode;
        bool controlsShown;
        bool released;
        bool tapClose;  // else the full-screen button
        std::vector<std::string> names;
        double rateAfter;
    };
    const Case cases[] = {
        {"full screen, controls hidden", RJScreenTypeCell, false, false, false, {}, 1},
        {"full screen, controls shown", RJScreenTypeCell, true, false, false, {kRJPlayerFullScreenBtnNotificationKey}, 1},
        {"close in the floating window", RJScreenTypeSmallScreen, true, false, true, {kRJPlayerCloseVideoNotificationKey}, 0},
        {"close after release", RJScreenTypeSmallScreen, true, true, true, {kRJPlayerCloseVideoNotificationKey}, 0},
        {"close in the detail area", RJScreenTypeDetail, true, false, true,
         {kRJPlayerPopDetailNotificationKey, kCloseDetailName}, 1},
    };
    for (const auto& c : cases) {
        ShownPlayer f;
        if (c.controlsShown) f.showControls();
        f.player->setScreenType(c.mode);
        const auto player = f.player->player();
        if (c.released) f.player->releaseVKPlayer();
        const auto button = c.tapClose ? f.player->closeBtn() : f.player->fullScreenBtn();
        NotificationLog log;
        button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);

        std::vector<std::string> names;
        for (const auto& e : log.entries) names.push_back(e.name);
        EXPECT_EQ(names, c.names) << c.what;
        EXPECT_EQ(player->rate(), c.rateAfter) << c.what;
        for (const auto& e : log.entries) {
            // The pop-detail notification carries the player view, every other one the button.
            const void* expected = e.name == kRJPlayerPopDetailNotificationKey ? ns::objectIdentity(f.player)
                                                                               : ns::objectIdentity(button);
            EXPECT_EQ(e.object, expected) << c.what << " " << e.name;
        }
        if (!c.tapClose) {
            // The flip comes before the post, so the observer reads the new state.
            EXPECT_EQ(button->isSelected(), c.controlsShown) << c.what;
            if (!log.entries.empty()) {
                EXPECT_TRUE(log.entries[0].selected) << c.what;
            }
        }
    }
}

TEST(RJPlayerControls, titleShowsOnceTheTitleBarExists) {
    PlayerFixture f;
    f.player->setPlayTitle("晚间新闻");
    auto title = std::dynamic_pointer_cast<ui::Label>(f.player->titleView()->viewWithTag(RJPlayer::kTitleLabelTag));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "晚间新闻");

    auto bare = RJPlayer::initWithFrame({0, 0, 320, 180});
    bare->setPlayTitle("ignored");
    EXPECT_EQ(bare->storedTitleView(), nullptr);
}

}  // namespace
