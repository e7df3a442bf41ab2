#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/AppSession.h"
#include "app/QZVideoCell.h"
#include "app/VideoModel.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/render/PlayerFrameProvider.h"
#include "platform/render/Renderer.h"
#include "platform/render/WindowHost.h"
#include "platform/sdk/ads/InterstitialViewController.h"
#include "platform/sdk/rating/RatingPrompt.h"
#include "platform/sdk/refresh/RefreshHeader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "tests/app/FeedScreenFixture.h"
#include "tests/platform/render/SdlEvents.h"
#include "tools/feedserver/ClipSet.h"

namespace {

constexpr ns::Nanos kWait = 30 * ns::kNanosPerSecond;

// A point over the middle of the feed, where the wheel is turned.
constexpr ui::Point kOverTheFeed{160, 300};

// The whole app on the real clock against the sample feed, in a real window host on SDL's
// window-less driver: clicks and the wheel go into SDL's queue as the desktop puts them there.
// The feed's records point at clips the server generates: even entries play a 20-second clip,
// odd ones a 3-second clip, both small. Players use the default engine, FFmpeg, with a silent
// audio device. No network probe (so no rating alert in the way), no launch interstitial and no
// ad endpoint unless a test sets one.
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
        host_.reset();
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
                host_->turn();
                return pred();
            },
            kWait);
    }
    // Lets the app run for a while on the real clock.
    void runFor(ns::Nanos duration) {
        realLoop_->runUntil(
            [&] {
                host_->turn();
                return false;
            },
            duration);
    }
    // The app, as the entry point starts it, in its window, with its first page from the offset.
    std::shared_ptr<ViewController> launchAt(std::uint32_t offset) {
        session_ = AppSession::launch();
        host_ = render::WindowHost::open(session_->window());
        EXPECT_TRUE(host_) << "SDL's window-less video driver opens no window";
        auto feed = session_->feedScreen();
        feed->setRandomUniform([offset](std::uint32_t) { return offset; });
        EXPECT_TRUE(host_ && runUntil([&] { return feed->dataSource().size() == 10; }));
        return feed;
    }
    std::shared_ptr<QZVideoCell> card(long row) const {
        return std::dynamic_pointer_cast<QZVideoCell>(session_->feedScreen()->table()->cellForRowAtIndexPath({0, row}));
    }
    static ui::Point middleOf(const std::shared_ptr<ui::View>& view) {
        const ui::Rect b = view->bounds();
        return view->convertPointToView({b.midX(), b.midY()}, nullptr);
    }
    // A click on the middle of each view, all taken in by the window host's next turn.
    void click(std::initializer_list<std::shared_ptr<ui::View>> views) {
        for (const auto& view : views) sdltest::click(middleOf(view), host_->scale());
        host_->turn();
    }
    // The wheel turned notch by notch over the feed (positive: away from the user, so the rows
    // move down). After each notch the app runs a moment and the check runs.
    void turnWheel(int notches, const std::function<void()>& afterEachNotch) {
        for (int i = 0; i < std::abs(notches); ++i) {
            sdltest::wheel(kOverTheFeed, notches > 0 ? 1 : -1, host_->scale());
            runFor(ns::millis(30));
            afterEachNotch();
        }
    }
    // Runs the window host's own loop, sleeping as it does, for a stretch of real time; answers
    // how often it went round and how many frames it drew.
    std::pair<std::uint64_t, std::uint64_t> loopFor(ns::Nanos duration) {
        const auto turns = host_->loopTurns();
        const auto frames = host_->framesDrawn();
        auto stop = realLoop_->scheduleTimer(duration, false, [this](ns::Timer&) { host_->stop(); }, ns::RunLoopMode::Common);
        host_->run();
        stop->invalidate();
        return {host_->loopTurns() - turns, host_->framesDrawn() - frames};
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
    int brightestAcross(const std::shared_ptr<QZVideoCell>& card) { return brightestAlong(card->backView(), 60); }
    // The same along a line of any view.
    int brightestAlong(const std::shared_ptr<ui::View>& view, double y) {
        const auto shot = snapshot(*session_->window());
        int brightest = 0;
        for (double x = 0; x < view->bounds().width(); x += 4) {
            const ui::Point p = view->convertPointToView({x, y}, nullptr);
            const auto px = shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
            brightest = std::max(brightest, px.r + px.g + px.b);
        }
        return brightest;
    }
    // A mouse drag down the window from a point, held a moment before the button is let go.
    void dragDown(ui::Point from, double distance) {
        sdltest::mouseButton(from, true, host_->scale());
        host_->turn();
        const ui::Point to{from.x, from.y + distance};
        for (int i = 1; i <= 10; ++i) {
            sdltest::dragTo({from.x, from.y + distance * i / 10}, host_->scale());
            runFor(ns::millis(16));
        }
        runFor(ns::millis(300));
        sdltest::mouseButton(to, false, host_->scale());
        host_->turn();
    }

    testsupport::TempDir media_;
    testsupport::ScopedEnv video_{"SDL_VIDEODRIVER", sdltest::kHeadlessVideoDriver};
    testsupport::ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    testsupport::ScopedEnv noProbe_{"CLIPVORA_REACHABILITY_PROBE", std::nullopt};
    std::shared_ptr<ns::RunLoop> virtualLoop_;
    std::shared_ptr<ns::RunLoop> realLoop_ = std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>());
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
    std::unique_ptr<AppSession> session_;
    std::unique_ptr<render::WindowHost> host_;
};

TEST_F(PlayEndToEndTest, clickingPlayInTheRunningAppPlaysTheCardsClipWithItsTimeAdvancing) {
    auto feed = launchAt(39);  // entry 39 plays the three-second clip
    auto row0 = card(0);
    ASSERT_TRUE(row0);
    click({row0->playBtn()});
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->superview(), row0->backView());
    EXPECT_EQ(player->videoURLStr(), feed->dataSource()[0]->mp4_url());

    EXPECT_TRUE(playsOn(player));
    EXPECT_EQ(player->rightTimeLabel()->text(), std::optional<std::string>("00:03"));
    EXPECT_GT(player->progressSlider()->value(), 0);
    EXPECT_GT(brightestAcross(row0), 3 * 120);
}

// Nothing moving, the window's loop sleeps: until a timer, an animation's step, a picture that
// is due or input, never going round without a pause. With the clip paused, or the window
// minimised while the clip plays, a stretch of time takes a handful of turns where a busy loop
// takes thousands; minimised, the window draws nothing, and restored, it draws the clip again.
TEST_F(PlayEndToEndTest, aPausedVideoAndAMinimisedWindowLetTheLoopSleep) {
    auto feed = launchAt(40);  // row 0 plays the twenty-second clip
    click({card(0)->playBtn()});
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(playsOn(player));
    // The controls show, and stay: no auto-hide runs in the middle of a count.
    const auto showControls = [&] {
        auto controls = player->backView();
        if (controls->alpha() != 1) click({player});
        const bool shown = runUntil([&] { return controls->alpha() == 1 && !controls->hasRunningAnimations(realLoop_->now()); });
        player->removeHandleBackTime();
        return shown;
    };
    ASSERT_TRUE(showControls());
    click({player->playOrPauseBtn()});
    ASSERT_EQ(player->player()->rate(), 0.0);
    // The reader has read as far ahead as it goes while paused (each of its reports wakes the
    // loop, as it should): its loaded range stands still for a while.
    const auto item = player->currentItem();
    double loaded_s = -1;
    ns::Nanos since = realLoop_->now();
    ASSERT_TRUE(runUntil([&] {
        const auto& ranges = item->loadedTimeRanges();
        const double end_s = ranges.empty() ? 0 : ranges.back().end().seconds();
        if (end_s != loaded_s) {
            loaded_s = end_s;
            since = realLoop_->now();
        }
        return realLoop_->now() - since >= ns::millis(500);
    }));
    ns::dispatch::waitForGlobalIdle();

    // Playing, it goes round at least once per picture (25 a second), polling at a display's
    // rate would be 36 times; a stretch of 600 ms asleep takes the odd wake-up for the idle cap,
    // timers the engine set while it played, or work handed back from other threads.
    const auto [pausedTurns, pausedFrames] = loopFor(ns::millis(600));
    EXPECT_LT(pausedTurns, 15u);
    EXPECT_LE(pausedFrames, pausedTurns);

    ASSERT_TRUE(showControls());
    click({player->playOrPauseBtn()});
    ASSERT_EQ(player->player()->rate(), 1.0);
    const auto playingFrames = loopFor(ns::millis(600)).second;
    EXPECT_GT(playingFrames, 5u) << "the clip's pictures are drawn";

    sdltest::windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    const auto [minimisedTurns, minimisedFrames] = loopFor(ns::millis(600));
    EXPECT_EQ(minimisedFrames, 0u);
    // Only timers wake it: the player's time observer (about 20 a second here) and the engine's.
    EXPECT_LT(minimisedTurns, 40u);

    sdltest::windowEvent(SDL_WINDOWEVENT_RESTORED);
    const auto [restoredTurns, restoredFrames] = loopFor(ns::millis(300));
    EXPECT_GT(restoredFrames, 2u);
    EXPECT_GT(restoredTurns, 2u);
}

// The playing row scrolled down with the wheel passes the band behind the banner, where it has
// no card, leaves the screen, and comes back the same way: at every notch the player floats or
// is in its row's own card (never in no view, in a card the table has taken away, or in one it
// has handed to another row), and it ends up playing in the row's card again.
TEST_F(PlayEndToEndTest, aPlayerWhoseRowGoesDownAndComesBackWithTheWheelReturnsToItsCard) {
    auto feed = launchAt(41);  // row 3 is entry 44, a twenty-second clip
    turnWheel(-10, [] {});
    ASSERT_TRUE(card(3));
    click({card(3)->playBtn()});
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(playsOn(player));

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

// The floating window's close button and, in the same moment, another card's play button: the
// new clip plays in that card in the same player, which the fade's end then leaves alone.
TEST_F(PlayEndToEndTest, aPlayClickDuringTheFadeOutOfAClosedVideoPlaysTheNewOne) {
    auto feed = launchAt(40);  // rows 0 and 2 play the twenty-second clip
    click({card(0)->playBtn()});
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(playsOn(player));
    turnWheel(-5, [] {});  // row 0 goes up out of sight, row 2 shows
    ASSERT_TRUE(runUntil([&] { return feed->isSmallScreen() && !player->hasRunningAnimations(realLoop_->now()); }));
    // Its close button answers while the controls show: clicks on the window show them afresh,
    // so that their auto-hide is seconds away.
    auto controls = player->backView();
    const auto controlsSettleAt = [&](double alpha) {
        return runUntil([&] { return controls->alpha() == alpha && !controls->hasRunningAnimations(realLoop_->now()); });
    };
    if (controls->alpha() == 1) {
        click({player});
        ASSERT_TRUE(controlsSettleAt(0));
    }
    click({player});
    ASSERT_TRUE(controlsSettleAt(1));
    ASSERT_TRUE(card(2));

    click({player->closeBtn(), card(2)->playBtn()});
    EXPECT_EQ(feed->rjPlayer(), player);
    runFor(ns::millis(400));  // past the fade's end
    EXPECT_EQ(feed->rjPlayer(), player);
    EXPECT_EQ(player->superview(), card(2)->backView());
    EXPECT_EQ(player->videoURLStr(), feed->dataSource()[2]->mp4_url());
    EXPECT_TRUE(playsOn(player));
    EXPECT_GT(brightestAcross(card(2)), 3 * 120);
}

// An interstitial presented while the clicked clip loads, and another one while it plays, cover
// the whole window with nothing of the video; behind them the player stays in its card and goes
// on playing, and it shows there once each ad is closed.
TEST_F(PlayEndToEndTest, interstitialsPresentedWhileAClipLoadsAndPlaysCoverItAndLeaveItPlayingInItsCard) {
    env_.emplace_back(std::make_unique<testsupport::ScopedEnv>("CLIPVORA_AD_ENDPOINT", server_->baseUrl() + "/ads"));
    auto feed = launchAt(40);
    ViewController::setHitsCount(1);  // the click itself makes no attempt; the test presents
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
        click({page->closeButton()});
        ASSERT_TRUE(runUntil([&] { return !feed->presentedViewController() && feed->isAppeared(); }));
        ASSERT_TRUE(runUntil([&] { return feed->interstitialAd() != ad && feed->interstitialAd()->isReady(); }));
    };
    ASSERT_TRUE(runUntil([&] { return feed->interstitialAd()->isReady(); }));

    click({row0->playBtn()});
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

// A pull-down refresh that fails while a card plays (the feed answers its page with a server
// error; the clip comes from the same server and goes on loading) empties the table, card and
// all: the clip goes on playing in the floating window, where it shows and can be closed.
TEST_F(PlayEndToEndTest, aRefreshThatFailsWhileACardPlaysLeavesTheClipPlayingInTheFloatingWindow) {
    auto feed = launchAt(40);  // row 0 plays the twenty-second clip
    click({card(0)->playBtn()});
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(playsOn(player));

    server_->setFault(feedserver::Fault::ServerError);
    dragDown({60, 230}, 200);  // on card 1, clear of its play button
    ASSERT_TRUE(runUntil([&] { return feed->dataSource().empty() && !feed->header()->isRefreshing(); }));
    ASSERT_TRUE(runUntil([&] {
        return player->superview() == session_->window() && !player->hasRunningAnimations(realLoop_->now());
    }));
    EXPECT_EQ(feed->table()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(feed->rjPlayer(), player);
    EXPECT_TRUE(feed->isSmallScreen());
    EXPECT_EQ(player->screenType(), RJScreenTypeSmallScreen);
    EXPECT_TRUE(playsOn(player));
    EXPECT_GT(brightestAlong(player, player->bounds().height() / 3), 3 * 120);

    // Its close button ends it as any floating clip's does.
    player->closeBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    ASSERT_TRUE(runUntil([&] { return !feed->rjPlayer(); }));
    EXPECT_EQ(player->superview(), nullptr);
}

// The three-second clip of row 0 plays to its end; at that moment, before the rewind that the
// end starts has landed, row 1's play button is tapped in the window. The rewind, cut short by
// the new clip, posts no finished-play: the player stays and plays row 1's clip in its card.
TEST_F(PlayEndToEndTest, aPlayTapBetweenAClipsEndAndItsRewindPlaysTheTappedClip) {
    auto feed = launchAt(39);  // row 0 plays the three-second clip, row 1 the twenty-second one
    click({card(0)->playBtn()});
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    ASSERT_TRUE(playsOn(player));

    auto& center = ns::NotificationCenter::defaultCenter();
    int finished = 0;
    center.addObserver(&finished, kRJPlayerFinishedPlayNotificationKey, nullptr,
                       [&](const ns::Notification&) { ++finished; });
    // Registered after the player's own observation of its item, so the rewind has been asked for.
    bool tapped = false;
    center.addObserver(&tapped, av::kPlayerItemDidPlayToEndTimeNotification, ns::objectIdentity(player->currentItem()),
                       [&](const ns::Notification&) {
                           EXPECT_EQ(finished, 0) << "the rewind had landed";
                           const ui::Point p = middleOf(card(1)->playBtn());
                           session_->window()->sendTouchBegan(p);
                           session_->window()->sendTouchEnded(p);
                           tapped = true;
                       });
    ASSERT_TRUE(runUntil([&] { return tapped; }));
    center.removeObserver(&tapped);
    EXPECT_EQ(player->videoURLStr(), feed->dataSource()[1]->mp4_url());

    runFor(ns::millis(500));  // past a fade-out that a finished-play would start
    center.removeObserver(&finished);
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(feed->rjPlayer(), player);
    EXPECT_EQ(player->superview(), card(1)->backView());
    EXPECT_TRUE(playsOn(player));
    EXPECT_GT(brightestAcross(card(1)), 3 * 120);
}

}  // namespace
