#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/AppSession.h"
#include "platform/render/PlayerFrameProvider.h"
#include "platform/render/Renderer.h"
#include "app/QZVideoCell.h"
#include "app/VideoModel.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/InterstitialViewController.h"
#include "platform/sdk/RatingPrompt.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "tests/app/FeedScreenFixture.h"
#include "tools/feedserver/ClipSet.h"

namespace {

constexpr ns::Nanos kWait = 30 * ns::kNanosPerSecond;

// One notch of the mouse wheel, as the window host turns it into scrolling.
constexpr double kWheelNotch = 40;

// The whole app on the real clock against the sample feed, whose records point at clips the
// server generates: even entries play a 20-second clip, odd ones a 3-second clip, both small.
// Players use the default engine, FFmpeg, with a silent audio device. No ad endpoint unless a
// test sets one, and no launch interstitial.
class PlayEndToEndTest : public feedtest::FeedScreenFixture {
protected:
    void SetUp() override {
        FeedScreenFixture::SetUp();
        ViewController::setHitsCount(0);
        virtualLoop_ = ns::RunLoop::mainShared();
        ns::RunLoop::setMain(realLoop_);
        feedserver::FeedServerOptions options;
        options.mediaDir = media_.path();
        options.clips = feedserver::ClipSet({{20, 25, 1, 440}, {3, 25, 1, 550}}, 160, 90, 320, 180);
        options.onlineParams["SecondsOfHomeInterstitialAd"] = "0";
        server_ = std::make_unique<feedserver::FeedServer>(options);
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
        const std::string base = server_->baseUrl();
        env_.emplace_back(std::make_unique<testsupport::ScopedEnv>("CLIPVORA_FEED_HOST", base));
        env_.emplace_back(std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_ANALYTICS_ENDPOINT", base + feedserver::FeedServer::kOnlineParamsPath));
        env_.emplace_back(std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_REACHABILITY_PROBE", base + feedserver::FeedServer::kProbePath));
        sdk::RatingPrompt::setShared(sdk::RatingPrompt::create());
    }
    void TearDown() override {
        std::weak_ptr<ViewController> feed;
        if (session_) {
            feed = session_->feedScreen();
            // A pending auto-hide holds the player, as the phone's timer does, until it fires.
            if (auto player = feed.lock()->rjPlayer()) player->removeHandleBackTime();
            session_->feedScreen()->releaseVKPlayer();
        }
        ns::dispatch::waitForGlobalIdle();
        sdk::RatingPrompt::setShared(nullptr);
        // The app's objects go with the loop whose timers hold them, so no screen of this test
        // observes the notifications of the next one.
        session_.reset();
        ns::RunLoop::setMain(virtualLoop_);
        realLoop_.reset();
        EXPECT_TRUE(feed.expired());
        FeedScreenFixture::TearDown();
    }

    bool runUntil(const std::function<bool()>& pred) {
        return realLoop_->runUntil(
            [&] {
                session_->turn();
                return pred();
            },
            kWait);
    }
    // Lets the app run for a while on the real clock.
    void runFor(ns::Nanos duration) {
        realLoop_->runUntil(
            [&] {
                session_->turn();
                return false;
            },
            duration);
    }
    // The app with its first page, from the offset, on screen.
    std::shared_ptr<ViewController> launchAt(std::uint32_t offset) {
        session_ = AppSession::launch();
        auto feed = session_->feedScreen();
        feed->setRandomUniform([offset](std::uint32_t) { return offset; });
        EXPECT_TRUE(runUntil([&] { return feed->dataSource().size() == 10; }));
        return feed;
    }
    std::shared_ptr<QZVideoCell> card(long row) const {
        return std::dynamic_pointer_cast<QZVideoCell>(session_->feedScreen()->table()->cellForRowAtIndexPath({0, row}));
    }
    // A finger's tap on the middle of a view, through the window's hit testing.
    void tap(const std::shared_ptr<ui::View>& view) {
        const ui::Rect b = view->bounds();
        const ui::Point p = view->convertPointToView({b.midX(), b.midY()}, nullptr);
        session_->window()->sendTouchBegan(p);
        session_->window()->sendTouchEnded(p);
    }
    // The wheel turned notch by notch over the middle of the feed: up shows what is above (the
    // rows move down). After each notch the app runs a moment and the check runs.
    void turnWheel(int notches, const std::function<void()>& afterEachNotch) {
        const double dy = notches > 0 ? -kWheelNotch : kWheelNotch;
        for (int i = 0; i < std::abs(notches); ++i) {
            session_->window()->sendScrollWheel({160, 300}, 0, dy);
            runFor(ns::millis(30));
            afterEachNotch();
        }
    }
    // Ready, faded in, and its elapsed time moving on.
    ::testing::AssertionResult playsOn(const std::shared_ptr<RJPlayer>& player) {
        if (!runUntil([&] {
                const auto item = player->currentItem();
                return item && item->status() == av::PlayerItemStatus::ReadyToPlay && player->alpha() == 1 &&
                       player->leftTimeLabel()->text().has_value();
            })) {
            return ::testing::AssertionFailure() << "never ready and shown";
        }
        const auto first = player->leftTimeLabel()->text();
        if (!runUntil([&] { return player->leftTimeLabel()->text() > first; })) {
            return ::testing::AssertionFailure() << "time stands at " << first.value_or("");
        }
        return ::testing::AssertionSuccess();
    }
    render::Bitmap snapshot(const ui::View& root) {
        render::Renderer renderer;
        renderer.setVideoFrameLookup(render::PlayerFrameProvider::lookup());
        return renderer.snapshot(root, 1, realLoop_->now(), session_->window()->bounds().size);
    }
    // Drawn with the players' pictures, a card playing the clip shows its sliding bars (dark to
    // light across its width) where the black player view would otherwise be.
    int brightestAcross(const std::shared_ptr<QZVideoCell>& card) {
        const auto shot = snapshot(*session_->window());
        int brightest = 0;
        for (double x = 0; x < 320; x += 4) {
            const ui::Point p = card->backView()->convertPointToView({x, 60}, nullptr);
            const auto px = shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
            brightest = std::max(brightest, px.r + px.g + px.b);
        }
        return brightest;
    }

    testsupport::TempDir media_;
    testsupport::ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    std::shared_ptr<ns::RunLoop> virtualLoop_;
    std::shared_ptr<ns::RunLoop> realLoop_ = std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>());
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
    std::unique_ptr<AppSession> session_;
};

TEST_F(PlayEndToEndTest, tappingPlayInTheRunningAppPlaysTheCardsClipWithItsTimeAdvancing) {
    auto feed = launchAt(39);  // entry 39 plays the three-second clip
    auto row0 = card(0);
    ASSERT_TRUE(row0);
    tap(row0->playBtn());
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->superview(), row0->backView());
    EXPECT_EQ(player->videoURLStr(), feed->dataSource()[0]->mp4_url());

    EXPECT_TRUE(playsOn(player));
    EXPECT_EQ(player->rightTimeLabel()->text(), std::optional<std::string>("00:03"));
    EXPECT_GT(player->progressSlider()->value(), 0);
    EXPECT_GT(brightestAcross(row0), 3 * 120);
}

// The playing row scrolled down with the wheel passes the band behind the banner, where it has
// no card, leaves the screen, and comes back the same way: the player is in a view at every
// notch, floats while its row has no card, and ends up playing in the row's card again.
TEST_F(PlayEndToEndTest, aPlayerWhoseRowGoesDownAndComesBackWithTheWheelReturnsToItsCard) {
    auto feed = launchAt(41);  // row 3 is entry 44, a twenty-second clip
    turnWheel(-10, [] {});
    ASSERT_TRUE(card(3));
    tap(card(3)->playBtn());
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(playsOn(player));

    // At every notch the player floats or is in its row's own card: never in no view, in a card
    // the table has taken away, or in a card the table has handed to another row.
    auto keyWindow = session_->window();
    int misplaced = 0;
    const auto floatingOrInItsCard = [&] {
        const auto home = player->superview();
        if (home != keyWindow && !(card(3) && home == card(3)->backView())) ++misplaced;
    };
    turnWheel(10, floatingOrInItsCard);
    ASSERT_TRUE(runUntil([&] { return !player->hasRunningAnimations(realLoop_->now()); }));
    EXPECT_EQ(player->superview(), keyWindow);
    EXPECT_EQ(player->screenType(), RJScreenTypeSmallScreen);

    turnWheel(-10, floatingOrInItsCard);
    ASSERT_TRUE(card(3));
    ASSERT_TRUE(runUntil([&] {
        return player->superview() == card(3)->backView() && player->screenType() == RJScreenTypeCell;
    }));
    EXPECT_EQ(misplaced, 0) << "notches that left the player out of place";
    EXPECT_EQ(player->frame(), card(3)->backView()->bounds());
    EXPECT_EQ(feed->rjPlayer(), player);
    EXPECT_TRUE(playsOn(player));
    EXPECT_GT(brightestAcross(card(3)), 3 * 120);
}

// The three-second clip of row 0 ends and fades out; a tap on row 1's play button during that
// fade plays row 1's clip in the same player, which the fade's end then leaves alone.
TEST_F(PlayEndToEndTest, aPlayTapDuringTheFadeOutOfAFinishedVideoPlaysTheNewOne) {
    auto feed = launchAt(39);
    tap(card(0)->playBtn());
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    // Heard after the feed screen, which has started the fade by then.
    bool tappedDuringFade = false;
    ns::NotificationCenter::defaultCenter().addObserver(
        &tappedDuringFade, kRJPlayerFinishedPlayNotificationKey, nullptr, [&](const ns::Notification&) {
            const auto* fade = player->animationForKey("alpha");
            tappedDuringFade = fade && fade->isRunning(realLoop_->now()) && player->alpha() == 0;
            tap(card(1)->playBtn());
        });
    const bool finished = runUntil([&] { return player->videoURLStr() == feed->dataSource()[1]->mp4_url(); });
    ns::NotificationCenter::defaultCenter().removeObserver(&tappedDuringFade);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(tappedDuringFade);

    runFor(ns::millis(400));  // past the fade's end
    EXPECT_EQ(feed->rjPlayer(), player);
    EXPECT_EQ(player->superview(), card(1)->backView());
    EXPECT_TRUE(playsOn(player));
    EXPECT_EQ(player->rightTimeLabel()->text(), std::optional<std::string>("00:20"));
    EXPECT_GT(brightestAcross(card(1)), 3 * 120);
}

// An interstitial presented while the tapped clip loads, and another one while it plays, cover
// the whole window with nothing of the video; behind them the player stays in its card and goes
// on playing, and it shows there once each ad is closed.
TEST_F(PlayEndToEndTest, interstitialsPresentedWhileAClipLoadsAndPlaysCoverItAndLeaveItPlayingInItsCard) {
    env_.emplace_back(std::make_unique<testsupport::ScopedEnv>("CLIPVORA_AD_ENDPOINT", server_->baseUrl() + "/ads"));
    auto feed = launchAt(40);
    ViewController::setHitsCount(1);  // the tap itself makes no attempt; the test presents
    auto row0 = card(0);
    const auto presentAndClose = [&](const char* when) {
        SCOPED_TRACE(when);
        auto ad = feed->interstitialAd();
        ad->presentFromRootViewController(*feed);
        auto page = std::dynamic_pointer_cast<sdk::InterstitialViewController>(feed->presentedViewController());
        ASSERT_TRUE(page);
        ASSERT_TRUE(runUntil([&] { return page->isAppeared() && feed->rjPlayer()->alpha() == 1; }));
        const auto window = snapshot(*session_->window());
        const auto pageAlone = snapshot(*page->view());
        int differing = 0;
        for (int y = 0; y < window.height(); ++y) {
            for (int x = 0; x < window.width(); ++x) differing += window.pixel(x, y) == pageAlone.pixel(x, y) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << "pixels of the window that are not the ad's";
        EXPECT_EQ(feed->rjPlayer()->superview(), row0->backView());
        tap(page->closeButton());
        ASSERT_TRUE(runUntil([&] { return !feed->presentedViewController() && feed->isAppeared(); }));
        ASSERT_TRUE(runUntil([&] { return feed->interstitialAd() != ad && feed->interstitialAd()->isReady(); }));
    };
    ASSERT_TRUE(runUntil([&] { return feed->interstitialAd()->isReady(); }));

    tap(row0->playBtn());
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    ASSERT_NE(player->currentItem()->status(), av::PlayerItemStatus::ReadyToPlay);
    presentAndClose("while it loads");
    EXPECT_TRUE(playsOn(player));
    presentAndClose("while it plays");

    EXPECT_EQ(feed->rjPlayer(), player);
    EXPECT_EQ(player->superview(), row0->backView());
    EXPECT_TRUE(playsOn(player));
    EXPECT_GT(brightestAcross(row0), 3 * 120);
}

}  // namespace
