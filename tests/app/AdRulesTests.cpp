/*
 * Tests the feed screen's interstitial ad rules on the fixture's simulated run loop. It covers how
 * the online parameters are parsed, when the launch-delay attempt fires, and the hit-count rule
 * for play taps. It also covers ads that are not ready, ads that fail to present and attempts that
 * fall due during a drag. GatedAdServer serves the creative over loopback and can hold it back, so
 * a test decides when the ad becomes ready. The helpers step virtual time to just below and just
 * above a deadline, which pins the exact moment of an attempt.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "app/QZHelper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/render/Bitmap.h"
#include "platform/sdk/ads/Interstitial.h"
#include "platform/sdk/ads/InterstitialViewController.h"
#include "platform/ui/Button.h"
#include "tests/app/FeedScreenFixture.h"

namespace {

// An ad endpoint on loopback whose creative is held back until the test opens the gate.
class GatedAdServer {
public:
    // Encodes a 4x4 bitmap as a PNG through a temporary file and keeps the bytes in memory to
    // serve on every request.
    GatedAdServer() {
        testsupport::TempDir dir;
        render::Bitmap(4, 4).writePNG(dir.path() / "ad.png");
        std::ifstream in(dir.path() / "ad.png", std::ios::binary);
        png_.assign(std::istreambuf_iterator<char>(in), {});
        server_.Get("/ads/house.png", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            // Each request blocks until the gate opens or shutdown begins, for at most 10 s, so a
            // shut gate keeps the ad loading without stalling the server for good.
            changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_ || stopping_; });
            res.set_content(png_, "image/png");
        });
        // The port is bound before the listening thread starts, so endpoint() already has the real
        // port when adEndpoint_ is initialised.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // Shutdown is flagged and waiters are woken before stop and join, so a request held at the
    // gate returns at once rather than after its 10 s timeout.
    ~GatedAdServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        server_.stop();
        thread_.join();
    }
    void setOpen(bool open) {
        {
            std::lock_guard lock(mutex_);
            open_ = open;
        }
        changed_.notify_all();
    }
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/ads"; }

private:
    httplib::Server server_;
    std::string png_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // The gate starts open, so ads load immediately unless a test shuts it.
    bool open_ = true;
    bool stopping_ = false;
};

class AdRulesTest : public feedtest::FeedScreenFixture {
protected:
    void SetUp() override {
        FeedScreenFixture::SetUp();
        startServer(100);
    }

    std::shared_ptr<ViewController> showReadyScreen(const std::map<std::string, std::string>& params) {
        setOnlineParams(params);
        auto vc = showScreen();
        // Launch-attempt times are measured from this moment, right after the screen is set up.
        shownAt_ = loop_.loop().now();
        waitForReadyAd(vc);
        return vc;
    }
    void waitForReadyAd(const std::shared_ptr<ViewController>& vc) {
        ASSERT_TRUE(loop_.runUntil([&] { return vc->interstitialAd()->isReady(); }));
    }
    static bool presenting(const std::shared_ptr<ViewController>& vc) {
        return std::dynamic_pointer_cast<sdk::InterstitialViewController>(vc->presentedViewController()) != nullptr;
    }
    // Closes the shown ad and waits until its replacement is ready.
    void closeAd(const std::shared_ptr<ViewController>& vc) {
        auto page = std::dynamic_pointer_cast<sdk::InterstitialViewController>(vc->presentedViewController());
        ASSERT_TRUE(page);
        page->closeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        // One second of loop time lets the dismissal finish and the replacement ad begin loading.
        loop_.advance(ns::seconds(1));
    }
    // One play tap through the hit rule; answers whether an ad came up 0.6 s later.
    bool tap(const std::shared_ptr<ViewController>& vc) {
        // The steps of 599 ms and then 2 ms straddle a 600 ms delay: nothing may be shown at 599
        // ms, and the check at 601 ms decides. A shown ad is closed and its replacement awaited,
        // so every tap starts with a ready ad.
        vc->tryShowHitsInterstitialAd();
        loop_.advance(ns::millis(599));
        EXPECT_FALSE(presenting(vc));
        loop_.advance(ns::millis(2));
        const bool shown = presenting(vc);
        if (shown) {
            closeAd(vc);
            waitForReadyAd(vc);
        }
        return shown;
    }

    // The first tap of a run attempts; with the ad still held back the attempt finds it not ready,
    // and it stays unseen once the ad has come.
    void expectFirstTapShowsNothingWhileLoading(const std::shared_ptr<ViewController>& vc) {
        // A hit count of 0 makes this the first tap of a run, which attempts.
        ViewController::setHitsCount(0);
        vc->tryShowHitsInterstitialAd();
        loop_.advance(ns::millis(601));
        EXPECT_FALSE(presenting(vc));
        ads_.setOpen(true);
        waitForReadyAd(vc);
        // Ten more seconds after the ad is ready show that the missed attempt is not retried once
        // the ad arrives.
        loop_.advance(ns::seconds(10));
        EXPECT_FALSE(presenting(vc));
    }

    GatedAdServer ads_;
    // This is declared after ads_, so the server already exists and has its port when the variable
    // is set.
    testsupport::ScopedEnv adEndpoint_{"CLIPVORA_AD_ENDPOINT", ads_.endpoint()};
    ns::Nanos shownAt_ = 0;
};

TEST_F(AdRulesTest, onlineParametersReadAsLeadingIntegers) {
    struct Case {
        std::optional<std::string> text;
        std::int64_t seconds, hits;
    };
    // Each text goes through both keys: " 2.9" reads as 2, "7 taps" as 7 and "abc" as 0. With no
    // parameter the seconds are 0 and the hit count takes the default of 3 passed in.
    const Case cases[] = {
        {std::nullopt, 0, 3}, {"10", 10, 10}, {" 2.9", 2, 2}, {"-5", -5, -5}, {"abc", 0, 0}, {"7 taps", 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        std::map<std::string, std::string> params;
        if (c.text) params = {{QZHelper::kSecondsOfHomeInterstitialAdKey, *c.text},
                              {QZHelper::kHowManyHitsForOneInterstitialAdKey, *c.text}};
        setOnlineParams(params);
        EXPECT_EQ(QZHelper::secondsOfShowHomeInterstitialAdAfterLaunch(), c.seconds);
        EXPECT_EQ(QZHelper::howManyHitsForOneInterstitialAd(3), c.hits);
    }
}

TEST_F(AdRulesTest, theLaunchAttemptComesTheOnlineSecondsAfterTheFirstDelayOrNever) {
    struct Case {
        std::optional<std::string> seconds;
        std::optional<ns::Nanos> attemptAt;  // after the screen's set-up
    };
    // "10" gives 11.8834 s and "2.9", read as 2, gives 3.8834 s: the online seconds plus a fixed
    // 1.8834 s first delay. Zero, negative and unreadable values never attempt.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"soon", std::nullopt},
        {"10", ns::Nanos{11'883'400'000}},
        {"2.9", ns::Nanos{3'883'400'000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds.value_or("(absent)"));
        std::map<std::string, std::string> params;
        if (c.seconds) params[QZHelper::kSecondsOfHomeInterstitialAdKey] = *c.seconds;
        auto vc = showReadyScreen(params);
        if (!c.attemptAt) {
            loop_.advance(ns::seconds(60));
            EXPECT_FALSE(presenting(vc));
            continue;
        }
        // Moves to 1 ms before the due time, counted from shownAt_, so the 2 ms step below crosses
        // it exactly.
        loop_.advance(shownAt_ + *c.attemptAt - ns::millis(1) - loop_.loop().now());
        EXPECT_FALSE(presenting(vc));
        loop_.advance(ns::millis(2));
        EXPECT_TRUE(presenting(vc));
        closeAd(vc);
    }
}

TEST_F(AdRulesTest, theHitRuleAttemptsOnTheFirstTapAndEveryNthAfterIt) {
    struct Case {
        std::optional<std::string> hits;
        std::int64_t countBefore;
        const char* attempts;  // one letter a tap: x an ad came up, . none
        std::int64_t countAfter;
    };
    // The default n of 3 from a count of 0 attempts on taps 1, 4 and 7, giving "x..x..x" and a
    // count of 7. An n that is zero, negative or unreadable never attempts and leaves the count
    // unchanged.
    const Case cases[] = {
        {std::nullopt, 0, "x..x..x", 7},
        {"1", 0, "xxx", 3},
        {"0", 5, "...", 5},
        {"-2", 5, "...", 5},
        {"none", 5, "...", 5},
        {"2", 4, "x.x", 7},  // n changed from 3 to 2 while the count is 4: the next tap attempts
    };
    // One screen serves every case; each case sets its own starting count.
    auto vc = showReadyScreen({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hits.value_or("(absent)"));
        std::map<std::string, std::string> params;
        if (c.hits) params[QZHelper::kHowManyHitsForOneInterstitialAdKey] = *c.hits;
        setOnlineParams(params);
        ViewController::setHitsCount(c.countBefore);
        std::string seen;
        for (std::size_t i = 0; c.attempts[i]; ++i) seen += tap(vc) ? 'x' : '.';
        EXPECT_EQ(seen, c.attempts);
        EXPECT_EQ(ViewController::hitsCount(), c.countAfter);
    }
}

TEST_F(AdRulesTest, anAdNotReadyWhenTheDelayEndsIsNotShownWhenItBecomesReady) {
    ads_.setOpen(false);
    setOnlineParams({});
    auto vc = showScreen();
    expectFirstTapShowsNothingWhileLoading(vc);
}

TEST_F(AdRulesTest, aDismissedAdIsReplacedByOneThatIsStillLoadingSoATapSoonAfterShowsNothing) {
    auto vc = showReadyScreen({{QZHelper::kSecondsOfHomeInterstitialAdKey, "1"}});
    // Long enough to pass the attempt due 1 s plus the first delay after set-up.
    loop_.advance(ns::millis(2884));
    ASSERT_TRUE(presenting(vc));
    const auto shown = vc->interstitialAd();

    // The gate is shut before closing, so the replacement ad stays loading.
    ads_.setOpen(false);
    closeAd(vc);
    EXPECT_NE(vc->interstitialAd(), shown);
    EXPECT_EQ(vc->interstitialAd()->delegate(), vc);
    expectFirstTapShowsNothingWhileLoading(vc);
}

TEST_F(AdRulesTest, anAdThatFailsToPresentIsReplaced) {
    auto vc = showReadyScreen({});
    // The screen already presents another page, so the ad cannot come up.
    vc->presentViewController(std::make_shared<ui::ViewController>(), false);
    // Lets the other page's presentation finish before the attempt.
    loop_.drain();
    const auto first = vc->interstitialAd();
    ViewController::setHitsCount(0);
    vc->tryShowHitsInterstitialAd();
    // 700 ms passes the 600 ms tap delay, so the failed presentation has already swapped in a new
    // ad.
    loop_.advance(ns::millis(700));
    EXPECT_NE(vc->interstitialAd(), first);
    waitForReadyAd(vc);
}

TEST_F(AdRulesTest, anAttemptDueDuringADragWaitsUntilTheDragEnds) {
    auto vc = showReadyScreen({});
    ViewController::setHitsCount(0);
    vc->tryShowHitsInterstitialAd();
    // The touch moves 10 points every 20 ms, which makes a drag and puts the main run loop into
    // Tracking mode, so the due attempt is held back.
    window_->sendTouchBegan({160, 300});
    for (int i = 1; i <= 5; ++i) {
        loop_.advance(ns::millis(20));
        window_->sendTouchMoved({160, 300 - 10.0 * i});
    }
    ASSERT_EQ(ns::RunLoop::main().currentMode(), ns::RunLoopMode::Tracking);
    loop_.advance(ns::seconds(2));
    EXPECT_FALSE(presenting(vc));

    // Held still before the release, so the table does not glide on.
    loop_.advance(ns::millis(200));
    // After the release, the held attempt is expected within one second.
    window_->sendTouchEnded({160, 250});
    loop_.advance(ns::seconds(1));
    EXPECT_TRUE(presenting(vc));
}

}  // namespace
