#include <gtest/gtest.h>

#include <set>

#include "app/AppDelegate.h"
#include "app/AppSession.h"
#include "app/QZVideoCell.h"
#include "app/VideoModel.h"
#include "platform/foundation/Dispatch.h"
#include "platform/sdk/rating/RatingPrompt.h"
#include "platform/sdk/refresh/RefreshFooter.h"
#include "platform/sdk/refresh/RefreshHeader.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "tests/app/FeedScreenFixture.h"
#include "tools/feedserver/Catalogue.h"

namespace {

using feedserver::Catalogue;

// The whole app, launched as the entry point does, against the sample feed, drawn offscreen.
class AppSessionTest : public feedtest::FeedScreenFixture {
protected:
    void SetUp() override {
        FeedScreenFixture::SetUp();
        startServer();
        adEnv_ = std::make_unique<testsupport::ScopedEnv>("CLIPVORA_AD_ENDPOINT", server_->baseUrl() + "/ads");
        analyticsEnv_ = std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_ANALYTICS_ENDPOINT", server_->baseUrl() + feedserver::FeedServer::kOnlineParamsPath);
        probeEnv_ = std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_REACHABILITY_PROBE", server_->baseUrl() + feedserver::FeedServer::kProbePath);
        sdk::RatingPrompt::setShared(sdk::RatingPrompt::create());
    }
    // The prompt goes while the notification centre it observes still exists.
    void TearDown() override {
        ns::dispatch::waitForGlobalIdle();
        sdk::RatingPrompt::setShared(nullptr);
        FeedScreenFixture::TearDown();
    }

    void waitInSession(AppSession& session, const std::function<bool()>& pred) {
        ASSERT_TRUE(loop_.runUntil([&] {
            session.turn();
            return pred();
        }));
        loop_.drain();
        session.turn();
    }

    // A finger drag on the window, in small steps on the loop's clock, held before the release.
    void drag(AppSession& session, ui::Point from, double dy) {
        auto& w = *session.window();
        w.sendTouchBegan(from);
        for (int i = 1; i <= 10; ++i) {
            loop_.advance(ns::millis(16));
            w.sendTouchMoved({from.x, from.y + dy * i / 10});
        }
        loop_.advance(ns::millis(300));
        w.sendTouchEnded({from.x, from.y + dy});
        loop_.advance(ns::millis(400));
        session.turn();
    }

    std::unique_ptr<testsupport::ScopedEnv> adEnv_;
    std::unique_ptr<testsupport::ScopedEnv> analyticsEnv_;
    std::unique_ptr<testsupport::ScopedEnv> probeEnv_;
};

// The analytics service, noting whether the feed screen's view had loaded by the time the launch
// asked for the online parameters.
class ViewLoadProbe : public sdk::Analytics {
public:
    std::weak_ptr<AppDelegate> delegate;
    std::optional<bool> feedViewLoadedAtRefresh;

    void updateOnlineConfig() override {
        auto window = delegate.lock()->window();
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(window->rootViewController());
        feedViewLoadedAtRefresh = nav->isViewLoaded() || nav->topViewController()->isViewLoaded();
        Analytics::updateOnlineConfig();
    }
};

TEST_F(AppSessionTest, theFeedScreensViewLoadsWhenTheWindowIsShownAfterTheLaunch) {
    auto probe = std::make_shared<ViewLoadProbe>();
    auto delegate = std::make_shared<AppDelegate>(probe, sdk::RatingPrompt::shared());
    probe->delegate = delegate;
    auto session = AppSession::launch(delegate);
    ASSERT_TRUE(probe->feedViewLoadedAtRefresh.has_value());
    EXPECT_FALSE(*probe->feedViewLoadedAtRefresh);
    EXPECT_TRUE(session->feedScreen()->isViewLoaded());
    EXPECT_EQ(session->navigationController()->view()->superview(), session->window());
    waitInSession(*session, [&] { return session->feedScreen()->dataSource().size() == 10; });
}

// What the entry point runs before the window opens: the launch's queued work, which sends the
// first page's request, so that its reply can be back by the time a window manager has shown the
// window. No turn, no layout and no window are needed for it.
TEST_F(AppSessionTest, theDueWorkAfterTheLaunchAsksForTheFeedBeforeAnyTurn) {
    auto session = AppSession::launch();
    session->runDueWork();
    ASSERT_TRUE(ns::dispatch::waitForGlobalIdle(ns::seconds(10)));
    EXPECT_TRUE(session->feedScreen()->dataSource().empty());  // the reply waits on the main queue
    session->runDueWork();
    EXPECT_EQ(session->feedScreen()->dataSource().size(), 10u);
}

TEST_F(AppSessionTest, showsTheFeedRefreshesByPullingDownAppendsByPullingUpAndDrawsIt) {
    auto session = AppSession::launch();
    auto feed = session->feedScreen();
    std::deque<std::uint32_t> offsets{1234, 4321};
    feed->setRandomUniform([&](std::uint32_t) {
        const auto v = offsets.front();
        if (offsets.size() > 1) offsets.pop_front();
        return v;
    });
    waitInSession(*session, [&] { return feed->dataSource().size() == 10; });

    // First page: cards with their titles under the bar titled "Clipvora".
    EXPECT_EQ(session->navigationController()->topViewController(), feed);
    EXPECT_EQ(session->navigationController()->navigationBar()->title(), std::optional<std::string>("Clipvora"));
    const auto cells = feed->table()->visibleCells();
    ASSERT_GE(cells.size(), 2u);
    for (const auto& base : cells) {
        auto cell = std::dynamic_pointer_cast<QZVideoCell>(base);
        const long row = feed->table()->indexPathForCell(cell.get())->row;
        EXPECT_EQ(cell->titleLabel()->text(), std::optional<std::string>(Catalogue::title(1234 + row)));
    }

    // Pulling down past the header refreshes from a new offset.
    drag(*session, {160, 200}, 160);
    waitInSession(*session, [&] {
        return feed->dataSource().front()->title() == std::optional<std::string>(Catalogue::title(4321));
    });
    EXPECT_EQ(feed->startPos(), 4321);
    EXPECT_EQ(feed->dataSource().size(), 10u);

    // Pulling up past the footer at the end appends ten.
    auto table = feed->table();
    table->setContentOffset(table->maximumContentOffset());
    session->turn();
    drag(*session, {160, 400}, -160);
    waitInSession(*session, [&] { return feed->dataSource().size() == 20; });
    EXPECT_EQ(feed->dataSource()[10]->title(), std::optional<std::string>(Catalogue::title(4331)));

    const auto png = home_.path() / "feed.png";
    ASSERT_TRUE(session->writeSnapshot(png, 1));
    const auto image = ui::Image::imageWithContentsOfFile(png.string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 320);
    std::set<std::uint32_t> colours;
    const auto& px = image->rgba();
    for (std::size_t i = 0; i + 3 < px.size(); i += 4 * 97) {
        colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
    }
    EXPECT_GT(colours.size(), 20u);
}

}  // namespace
