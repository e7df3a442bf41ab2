#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/QZVideoCell.h"
#include "app/VideoModel.h"
#include "platform/av/Player.h"
#include "platform/av/scripted/ScriptedMediaLibrary.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "player/RJPlayer.h"
#include "tests/app/FeedScreenFixture.h"
#include "tools/feedserver/Catalogue.h"

namespace {

// The feed screen on a 320 x 568 screen: rows of 190 points with cards of 180, the table above
// a 50-point banner, the first page from offset 1234; players play scripted two-minute media.
class PlayOrchestrationTest : public feedtest::FeedScreenFixture {
protected:
    static constexpr double kRow = 190;
    static constexpr double kCard = 180;

    void SetUp() override {
        FeedScreenFixture::SetUp();
        media_.setDefaultMedia(twoMinutes());
        ViewController::setHitsCount(0);
        startServer();
        fixOffsets({1234});
        vc_ = showScreen();
        waitFor([&] { return vc_->dataSource().size() == 10; });
    }
    void TearDown() override {
        // Running fades and the auto-hide timer hold the player until they end.
        vc_->releaseVKPlayer();
        loop_.advance(ns::seconds(10));
        vc_.reset();
        FeedScreenFixture::TearDown();
    }

    static av::ScriptedMedia twoMinutes() {
        av::ScriptedMedia media;
        media.duration = av::Time::make(120, 1);
        return media;
    }
    std::shared_ptr<QZVideoCell> cell(long row) {
        return std::dynamic_pointer_cast<QZVideoCell>(vc_->table()->cellForRowAtIndexPath({0, row}));
    }
    void tapPlay(long row) {
        auto c = cell(row);
        ASSERT_TRUE(c) << "row " << row << " has no card on screen";
        c->playBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    }
    void scrollTo(double y) {
        vc_->table()->setContentOffset({0, y});
        window_->layoutIfNeeded();
    }
    // Lets moves, fades and slides end.
    void settle() {
        loop_.advance(ns::seconds(2));
        window_->layoutIfNeeded();
    }
    void pressFullScreen() {
        auto player = vc_->rjPlayer();
        player->backView()->setAlpha(1);  // the button acts only while the controls show
        player->fullScreenBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    }
    std::shared_ptr<ui::View> keyWindow() const { return ui::Application::sharedApplication().keyWindow(); }
    std::optional<std::string> titleShown() const {
        auto label = std::dynamic_pointer_cast<ui::Label>(
            vc_->rjPlayer()->storedTitleView()->viewWithTag(RJPlayer::kTitleLabelTag));
        return label ? label->text() : std::nullopt;
    }
    const VideoModel& record(long row) const { return *vc_->dataSource().at(static_cast<std::size_t>(row)); }

    av::ScriptedMediaLibrary media_;
    std::shared_ptr<ViewController> vc_;
};

TEST_F(PlayOrchestrationTest, playTapsMakeOnePlayerAndMoveItIntoEachTappedCardCountingEveryTap) {
    tapPlay(0);
    auto player = vc_->rjPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->superview(), cell(0)->backView());
    EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, kCard}));
    EXPECT_EQ(player->videoURLStr(), record(0).mp4_url());
    EXPECT_EQ(titleShown(), record(0).title());
    EXPECT_EQ(player->screenType(), RJScreenTypeCell);
    EXPECT_EQ(vc_->currentIndexPath(), (ui::IndexPath{0, 0}));
    EXPECT_EQ(vc_->currentCell(), cell(0));
    EXPECT_EQ(ViewController::hitsCount(), 1);

    tapPlay(1);
    EXPECT_EQ(vc_->rjPlayer(), player);
    EXPECT_EQ(player->superview(), cell(1)->backView());
    EXPECT_EQ(player->videoURLStr(), record(1).mp4_url());
    EXPECT_EQ(titleShown(), record(1).title());
    EXPECT_EQ(vc_->currentIndexPath(), (ui::IndexPath{0, 1}));
    EXPECT_EQ(ViewController::hitsCount(), 2);
    settle();
    EXPECT_EQ(media_.openedAddresses(),
              (std::vector<std::string>{*record(0).mp4_url(), *record(1).mp4_url()}));
    EXPECT_EQ(player->alpha(), 1);  // faded in at the second address's first data
}

TEST_F(PlayOrchestrationTest, aRecordWithoutAnAddressGivesThePlayerNoAddressAndOpensNothing) {
    vc_->dataSource().at(0)->setMp4_url(std::nullopt);
    tapPlay(0);
    auto player = vc_->rjPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoURLStr(), std::nullopt);
    EXPECT_EQ(player->currentItem(), nullptr);
    EXPECT_EQ(player->superview(), cell(0)->backView());
    settle();
    EXPECT_TRUE(media_.openedAddresses().empty());
}

TEST_F(PlayOrchestrationTest, aTapWhileFloatingSlidesThePlayerOutOfItsWindowIntoTheTappedCard) {
    tapPlay(0);
    auto player = vc_->rjPlayer();
    vc_->toSmallScreen();
    settle();
    ASSERT_EQ(player->frame(), (ui::Rect{160, 464, 160, 104}));

    tapPlay(1);
    // Already inside the card, it first runs the window's slide-out to the right.
    EXPECT_EQ(player->superview(), cell(1)->backView());
    EXPECT_FALSE(vc_->isSmallScreen());
    loop_.advance(ns::millis(290));
    EXPECT_EQ(player->screenType(), RJScreenTypeSmallScreen);
    settle();
    EXPECT_EQ(player->superview(), cell(1)->backView());
    EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, kCard}));
    EXPECT_EQ(player->screenType(), RJScreenTypeCell);
}

// A refresh while row 1 plays in its card: a failed one (the client hands over no records) or
// one whose page ends before row 1 takes the card away with the row, and the player goes on in
// the floating window; a full page keeps row 1 and the player stays in its card.
TEST_F(PlayOrchestrationTest, aRefreshThatTakesThePlayingRowAwayFloatsThePlayer) {
    struct Case {
        const char* name;
        feedserver::Fault fault;
        std::uint32_t offset;
        std::size_t records;
        bool floats;
    };
    const Case cases[] = {
        {"server error", feedserver::Fault::ServerError, 2000, 0, true},
        {"one record left at the feed's end", feedserver::Fault::None, 5009, 1, true},
        {"a full page", feedserver::Fault::None, 2000, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tapPlay(1);
        auto player = vc_->rjPlayer();
        settle();
        server_->setFault(c.fault);
        fixOffsets({c.offset});
        vc_->refreshData();
        waitFor([&] {
            const auto& list = vc_->dataSource();
            return list.size() == c.records &&
                   (list.empty() || list.front()->title() == feedserver::Catalogue::title(c.offset));
        });
        EXPECT_EQ(vc_->rjPlayer(), player);
        EXPECT_EQ(vc_->isSmallScreen(), c.floats);
        settle();
        if (c.floats) {
            EXPECT_EQ(player->superview(), keyWindow());
            EXPECT_EQ(player->screenType(), RJScreenTypeSmallScreen);
            EXPECT_EQ(player->frame(), (ui::Rect{160, 464, 160, 104}));
        } else {
            EXPECT_EQ(player->superview(), cell(1)->backView());
            EXPECT_EQ(player->screenType(), RJScreenTypeCell);
        }
        EXPECT_EQ(player->player()->rate(), 1);

        vc_->releaseVKPlayer();
        server_->setFault(feedserver::Fault::None);
        fixOffsets({1234});
        vc_->refreshData();
        waitFor([&] { return vc_->dataSource().size() == 10 && record(0).title() == feedserver::Catalogue::title(1234); });
        settle();
    }
}

// The playing row counts as out of sight once its top lies more than a card's height above the
// 64-point margin, or below the bottom of the screen's view; out of sight, or in sight without a
// card, the player floats. Each scroll event moves the player at most once, and only when it is
// not already where the rule puts it.
TEST_F(PlayOrchestrationTest, scrollingMovesThePlayerBetweenItsCardAndTheFloatingWindowAtTheExactEdges) {
    enum class Where { Card, Window };
    struct Step {
        double offset;
        Where where;
        bool moves;
    };
    struct Case {
        const char* name;
        long row;
        double tapAt;
        std::vector<Step> steps;
    };
    const double top2 = 2 * kRow, top9 = 9 * kRow;
    const double upEdge = top2 - 64 + kCard;  // row 2 is still in sight here
    const double downEdge = top9 - 568;       // row 9's top on the view's bottom edge: in sight
    const double tableBottom = top9 - 518;    // row 9's top on the table's bottom edge, over the banner
    const Case cases[] = {
        {"up past the margin and back", 2, 0,
         {{upEdge, Where::Card, false},
          {upEdge + 0.5, Where::Window, true},
          {upEdge + 300, Where::Window, false},
          {upEdge, Where::Card, true},
          {0, Where::Card, false}}},
        // Between the table's bottom (raised by the banner) and the view's bottom the row counts
        // as in sight but has no card: the player floats there, and goes back into the card as
        // soon as the row has one again.
        {"down behind the banner, past the bottom and back", 9, 1382,
         {{tableBottom + 0.5, Where::Card, false},
          {tableBottom, Where::Window, true},
          {downEdge, Where::Window, false},
          {downEdge - 0.5, Where::Window, false},
          {downEdge, Where::Window, false},
          {tableBottom, Where::Window, false},
          {tableBottom + 0.5, Where::Card, true},
          {1382, Where::Card, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scrollTo(c.tapAt);
        tapPlay(c.row);
        settle();
        auto player = vc_->rjPlayer();
        ASSERT_TRUE(player);
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.offset);
            scrollTo(step.offset);
            // Both moves out of place start with a slide of the view.
            const auto* slide = player->animationForKey("center");
            EXPECT_EQ(slide && slide->isRunning(loop_.loop().now()), step.moves);
            settle();
            switch (step.where) {
                case Where::Card:
                    ASSERT_TRUE(cell(c.row));
                    EXPECT_EQ(vc_->currentCell(), cell(c.row));
                    EXPECT_EQ(player->superview(), cell(c.row)->backView());
                    EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, kCard}));
                    EXPECT_EQ(player->screenType(), RJScreenTypeCell);
                    EXPECT_FALSE(vc_->isSmallScreen());
                    break;
                case Where::Window:
                    EXPECT_EQ(player->superview(), keyWindow());
                    EXPECT_EQ(player->frame(), (ui::Rect{160, 464, 160, 104}));
                    EXPECT_EQ(player->screenType(), RJScreenTypeSmallScreen);
                    EXPECT_TRUE(vc_->isSmallScreen());
                    break;
            }
        }
        vc_->releaseVKPlayer();
        settle();
    }
}

// Full screen turns the player a quarter turn to the left on the key window and hides the
// status bar; the second press shows it and puts the player back where it came from.
TEST_F(PlayOrchestrationTest, theFullScreenButtonTurnsThePlayerAndReturnsItToCardOrWindow) {
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "from the floating window" : "from the card");
        tapPlay(0);
        auto player = vc_->rjPlayer();
        if (floating) vc_->toSmallScreen();
        settle();
        const ui::Rect before = player->frame();
        const auto home = player->superview();

        pressFullScreen();
        EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
        EXPECT_EQ(player->superview(), keyWindow());
        EXPECT_EQ(player->transform(), ui::AffineTransform::makeRotation(-std::numbers::pi / 2));
        EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, 568}));
        EXPECT_EQ(player->screenType(), RJScreenTypeFullScreen);
        EXPECT_EQ(vc_->isSmallScreen(), floating);
        // The navigation bar moving up under the hidden status bar scrolls nothing back.
        settle();
        EXPECT_EQ(player->superview(), keyWindow());
        EXPECT_EQ(player->screenType(), RJScreenTypeFullScreen);

        pressFullScreen();
        EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
        settle();
        EXPECT_EQ(player->superview(), home);
        EXPECT_EQ(player->frame(), before);
        EXPECT_EQ(player->transform(), ui::AffineTransform::identity());
        EXPECT_EQ(player->screenType(), floating ? RJScreenTypeSmallScreen : RJScreenTypeCell);
        EXPECT_FALSE(player->fullScreenBtn()->isSelected());
        vc_->releaseVKPlayer();
        settle();
    }
}

// The end of the video and the floating window's close button fade the player out over 0.3 s,
// then remove and release it; an end in full screen first sends it back to its card.
TEST_F(PlayOrchestrationTest, finishedAndClosedPlayersFadeOutAndAreReleased) {
    enum class Start { Card, Window, FullScreen };
    struct Case {
        const char* name;
        Start start;
        bool close;  // the close button rather than the end of the video
    };
    const Case cases[] = {
        {"end in the card", Start::Card, false},
        {"end in the floating window", Start::Window, false},
        {"end in full screen", Start::FullScreen, false},
        {"close the floating window", Start::Window, true},
    };
    av::ScriptedMedia shortClip;
    shortClip.duration = av::Time::make(3, 1);
    media_.add(*record(0).mp4_url(), shortClip);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tapPlay(0);
        auto player = vc_->rjPlayer();
        loop_.advance(ns::millis(500));  // ready and shown, not yet at its end
        if (c.start == Start::Window) vc_->toSmallScreen();
        if (c.start == Start::FullScreen) pressFullScreen();
        const auto placeBeforeFade = c.start == Start::Window ? std::shared_ptr<ui::View>(keyWindow())
                                                              : cell(0)->backView();

        if (c.close) {
            loop_.advance(ns::millis(600));
            player->closeBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
            EXPECT_EQ(player->player()->rate(), 0);
        } else {
            int finished = 0;
            ns::NotificationCenter::defaultCenter().addObserver(
                &finished, kRJPlayerFinishedPlayNotificationKey, nullptr, [&](const ns::Notification&) { ++finished; });
            for (int step = 0; step < 1000 && finished == 0; ++step) loop_.advance(ns::millis(10));
            ASSERT_EQ(finished, 1);
            ns::NotificationCenter::defaultCenter().removeObserver(&finished);
        }
        // Fading: still in place, its alpha on the way to 0.
        EXPECT_EQ(player->superview(), placeBeforeFade);
        EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
        EXPECT_EQ(player->alpha(), 0);
        const auto* fade = player->animationForKey("alpha");
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->duration, ns::millis(300));
        EXPECT_EQ(vc_->rjPlayer(), player);

        loop_.advance(ns::millis(300));
        EXPECT_EQ(player->superview(), nullptr);
        EXPECT_EQ(player->player(), nullptr);
        EXPECT_EQ(vc_->rjPlayer(), nullptr);
        EXPECT_EQ(vc_->currentIndexPath(), std::nullopt);
        EXPECT_EQ(vc_->isSmallScreen(), c.start == Start::Window);

        // A finished-play that comes after the release (a rewind that landed late) moves the
        // player it no longer has nowhere: the floating flag turns NO and the table reloads,
        // which gives a card emptied by hand its record back.
        cell(0)->setModel(nullptr);
        ns::NotificationCenter::defaultCenter().post(kRJPlayerFinishedPlayNotificationKey);
        EXPECT_FALSE(vc_->isSmallScreen());
        EXPECT_EQ(cell(0)->model(), vc_->dataSource()[0]);
        EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
        EXPECT_EQ(vc_->rjPlayer(), nullptr);
        settle();
    }
}

// A play tap during the fade-out of a finished or closed video keeps the player: the fade's end
// neither removes nor releases it, and the new video shows in the tapped card.
TEST_F(PlayOrchestrationTest, aPlayTapDuringTheFadeOutPlaysTheNewVideoInTheSamePlayer) {
    enum class End { Finished, FinishedInFullScreen, Closed };
    const std::pair<const char*, End> cases[] = {
        {"finished in the card", End::Finished},
        {"finished in full screen", End::FinishedInFullScreen},
        {"floating window closed", End::Closed},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        tapPlay(0);
        auto player = vc_->rjPlayer();
        settle();
        if (end == End::FinishedInFullScreen) pressFullScreen();
        if (end == End::Closed) {
            vc_->toSmallScreen();
            settle();
            player->closeBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        } else {
            ns::NotificationCenter::defaultCenter().post(kRJPlayerFinishedPlayNotificationKey);
        }
        loop_.advance(ns::millis(100));
        ASSERT_LT(player->presentationAlpha(loop_.loop().now()), 1);

        tapPlay(1);
        loop_.advance(ns::millis(250));  // past the fade's end
        EXPECT_EQ(vc_->rjPlayer(), player);
        EXPECT_EQ(vc_->currentIndexPath(), (ui::IndexPath{0, 1}));
        EXPECT_EQ(player->superview(), cell(1)->backView());
        ASSERT_TRUE(player->player());
        EXPECT_EQ(player->videoURLStr(), record(1).mp4_url());
        settle();
        EXPECT_EQ(player->superview(), cell(1)->backView());
        EXPECT_EQ(player->screenType(), RJScreenTypeCell);
        EXPECT_EQ(player->alpha(), 1);
        EXPECT_EQ(player->presentationAlpha(loop_.loop().now()), 1);
        EXPECT_EQ(player->player()->rate(), 1);
        vc_->releaseVKPlayer();
        settle();
    }
    EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
}

// A player closed in detail mode comes back to the card or to the floating window, and the
// screen goes on answering its notifications.
TEST_F(PlayOrchestrationTest, aPlayerHandedBackFromTheDetailModeReturnsWhereTheScreenLeftIt) {
    for (const bool floating : {false, true}) {
        SCOPED_TRACE(floating ? "floating" : "card");
        tapPlay(0);
        if (floating) vc_->toSmallScreen();
        settle();
        auto handed = RJPlayer::initWithFrame({0, 0, 320, 140}, "http://127.0.0.1/detail.mp4");
        handed->setScreenType(RJScreenTypeDetail);
        handed->closeBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        EXPECT_EQ(vc_->rjPlayer(), handed);
        settle();
        EXPECT_EQ(handed->superview(), floating ? std::shared_ptr<ui::View>(keyWindow()) : cell(0)->backView());
        EXPECT_EQ(handed->screenType(), floating ? RJScreenTypeSmallScreen : RJScreenTypeCell);

        ns::NotificationCenter::defaultCenter().post(kRJPlayerCloseVideoNotificationKey);
        loop_.advance(ns::millis(300));
        EXPECT_EQ(vc_->rjPlayer(), nullptr);
        EXPECT_EQ(handed->player(), nullptr);
        settle();
    }
}

}  // namespace
