#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppSession.h"
#include "platform/render/PlayerFrameProvider.h"
#include "platform/render/Renderer.h"
#include "app/QZVideoCell.h"
#include "app/VideoModel.h"
#include "platform/av/PlayerItem.h"
#include "platform/foundation/Dispatch.h"
#include "platform/sdk/RatingPrompt.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "tests/app/FeedScreenFixture.h"

namespace {

constexpr ns::Nanos kWait = 30 * ns::kNanosPerSecond;

// The whole app on the real clock against the sample feed, whose records point at clips the
// server generates; players use the default engine, FFmpeg, with a silent audio device. No ad
// endpoint: the tap's interstitial attempt finds no ad ready.
class PlayEndToEndTest : public feedtest::FeedScreenFixture {
protected:
    void SetUp() override {
        FeedScreenFixture::SetUp();
        virtualLoop_ = ns::RunLoop::mainShared();
        ns::RunLoop::setMain(realLoop_);
        feedserver::FeedServerOptions options;
        options.mediaDir = media_.path();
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
    // A finger's tap on the middle of a view, through the window's hit testing.
    void tap(const std::shared_ptr<ui::View>& view) {
        const ui::Rect b = view->bounds();
        const ui::Point p = view->convertPointToView({b.midX(), b.midY()}, nullptr);
        session_->window()->sendTouchBegan(p);
        session_->window()->sendTouchEnded(p);
    }

    testsupport::TempDir media_;
    testsupport::ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    std::shared_ptr<ns::RunLoop> virtualLoop_;
    std::shared_ptr<ns::RunLoop> realLoop_ = std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>());
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
    std::unique_ptr<AppSession> session_;
};

TEST_F(PlayEndToEndTest, tappingPlayInTheRunningAppPlaysTheCardsClipWithItsTimeAdvancing) {
    session_ = AppSession::launch();
    auto feed = session_->feedScreen();
    // Entry 39 plays the three-second clip.
    feed->setRandomUniform([](std::uint32_t) { return 39u; });
    ASSERT_TRUE(runUntil([&] { return feed->dataSource().size() == 10; }));

    auto card = std::dynamic_pointer_cast<QZVideoCell>(feed->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(card);
    tap(card->playBtn());
    auto player = feed->rjPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->superview(), card->backView());
    EXPECT_EQ(player->videoURLStr(), feed->dataSource()[0]->mp4_url());

    // Ready, faded in, and the elapsed time moves on from its first reading.
    ASSERT_TRUE(runUntil([&] {
        const auto item = player->currentItem();
        return item && item->status() == av::PlayerItemStatus::ReadyToPlay && player->alpha() == 1 &&
               player->leftTimeLabel()->text().has_value();
    }));
    EXPECT_EQ(player->rightTimeLabel()->text(), std::optional<std::string>("00:03"));
    const auto first = player->leftTimeLabel()->text();
    ASSERT_TRUE(runUntil([&] { return player->leftTimeLabel()->text() > first; }));
    EXPECT_GT(player->progressSlider()->value(), 0);

    // Drawn with the players' pictures, the card's video area shows the clip's sliding bars
    // (dark to light across its width) where the black player view would otherwise be.
    render::Renderer renderer;
    renderer.setVideoFrameLookup(render::PlayerFrameProvider::lookup());
    const auto shot = renderer.snapshot(*session_->window(), 1, realLoop_->now());
    int brightest = 0;
    for (double x = 0; x < 320; x += 4) {
        const ui::Point p = card->backView()->convertPointToView({x, 60}, nullptr);
        const auto px = shot.pixel(static_cast<int>(p.x), static_cast<int>(p.y));
        brightest = std::max(brightest, px.r + px.g + px.b);
    }
    EXPECT_GT(brightest, 3 * 120);
}

}  // namespace
