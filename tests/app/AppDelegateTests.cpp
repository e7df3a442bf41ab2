/*
 * Tests the app delegate's launch sequence. RecordingAnalytics replaces the analytics service and
 * logs each start and refresh call together with state sampled at that moment. The fixture keeps
 * one home directory, one keychain directory and a local FeedServer for the whole test. Each
 * launch creates a new prompt, service and delegate, waits for the global queues to go idle, and
 * then drains the virtual main loop. The second test chains launches: remind, offline, background,
 * rate, and then a launch after rating.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QXUtility/QXUtility+VersionRecord.h"
#include "app/AppDelegate.h"
#include "app/Config.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/sdk/rating/RatingPrompt.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/FeedServer.h"

namespace {

// The online-parameter key. SetUp makes the server serve the value "10" for it.
constexpr const char* kSeconds = "SecondsOfHomeInterstitialAd";

// The real service, with a line written for each call the launch makes and what the launch
// had done by then.
class RecordingAnalytics : public sdk::Analytics {
public:
    explicit RecordingAnalytics(std::shared_ptr<sdk::RatingPrompt> prompt) : prompt_(std::move(prompt)) {}

    void startWithAppkey(const std::string& appKey, int reportPolicy,
                         const std::optional<std::string>& channelId) override {
        // Samples the state at the moment of start. The expected "recorded=1 prompt-untouched=1"
        // means the version record is written before analytics starts, and the prompt's options
        // are still default.
        const bool versionRecorded = QXUtility::appVersionRecordIsEverInstalledVersion("1");
        const bool promptUntouched = prompt_->options() == sdk::RatingPrompt::Options{};
        calls.push_back(ns::stringWithFormat("start %@ %d %@ recorded=%d prompt-untouched=%d", appKey, reportPolicy,
                                             channelId, versionRecorded, promptUntouched));
        // Forwards to the real service only after the line is recorded, so the sample reflects the
        // state before start.
        Analytics::startWithAppkey(appKey, reportPolicy, channelId);
    }

    void updateOnlineConfig() override {
        // Reads the cached parameter before the real refresh runs. The first launch reads
        // "(null)"; later launches read the value fetched earlier.
        calls.push_back(ns::stringWithFormat("refresh %@ reads %@", appKey(), getConfigParams(kSeconds)));
        Analytics::updateOnlineConfig();
    }

    std::vector<std::string> calls;

private:
    std::shared_ptr<sdk::RatingPrompt> prompt_;
};

// Simulated launches of the app: a fresh delegate, analytics service and rating prompt each
// time, on one home container and keychain, against the sample server on loopback.
class AppLaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resets the shared application so no alert or URL handler is left over from another test.
        ui::Application::resetSharedApplication();
        ui::Application::sharedApplication().setOpenURLHandler([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        feedserver::FeedServerOptions options;
        options.entries = 300;
        options.onlineParams = {{kSeconds, "10"}};
        server_ = std::make_unique<feedserver::FeedServer>(options);
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
        // Points analytics and the reachability probe at the server. Without a reachable probe,
        // the second test's offline launch shows no alert.
        endpointEnv_ = std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_ANALYTICS_ENDPOINT", server_->baseUrl() + feedserver::FeedServer::kOnlineParamsPath);
        probeEnv_ = std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_REACHABILITY_PROBE", server_->baseUrl() + feedserver::FeedServer::kProbePath);
    }

    void TearDown() override { ui::Application::resetSharedApplication(); }

    // Runs one launch to the end of its background work; the prompt and service stay with the test.
    bool launch() {
        // The delegate is local and destroyed when launch returns. The prompt and service are kept
        // as members so the test can inspect them.
        prompt_ = sdk::RatingPrompt::create();
        analytics_ = std::make_shared<RecordingAnalytics>(prompt_);
        AppDelegate delegate(analytics_, prompt_);
        const bool answer = delegate.application(ui::Application::sharedApplication(), {});
        // Background work finishes first; draining the loop then runs the main-queue work it
        // posted, such as showing the alert.
        ns::dispatch::waitForGlobalIdle();
        loop_.drain();
        return answer;
    }

    std::shared_ptr<ui::AlertView> shownAlert() const {
        const auto& alerts = ui::Application::sharedApplication().visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    testsupport::VirtualMainLoop loop_;
    testsupport::TempDir home_;
    // Members initialise in declaration order. Each TempDir must precede the ScopedEnv that reads
    // its path.
    testsupport::ScopedEnv homeEnv_{"CLIPVORA_HOME", home_.str()};
    testsupport::TempDir keychain_;
    testsupport::ScopedEnv keychainEnv_{"CLIPVORA_KEYCHAIN_DIR", keychain_.str()};
    testsupport::ScopedEnv storeEnv_{"CLIPVORA_STORE_HOST", "apps.store.test"};
    testsupport::ScopedEnv systemEnv_{"CLIPVORA_SYSTEM_VERSION", "9.3"};
    std::unique_ptr<feedserver::FeedServer> server_;
    std::unique_ptr<testsupport::ScopedEnv> endpointEnv_;
    std::unique_ptr<testsupport::ScopedEnv> probeEnv_;
    std::shared_ptr<sdk::RatingPrompt> prompt_;
    std::shared_ptr<RecordingAnalytics> analytics_;
    std::vector<std::string> opened_;
};

TEST_F(AppLaunchTest, theLaunchRunsItsStepsInOrderWithTheirArguments) {
    ASSERT_TRUE(launch());
    const std::string key = Config::d()->analyticsAppKey();
    // Start is called first, with report policy 1 and no channel; refresh follows.
    EXPECT_EQ(analytics_->calls, (std::vector<std::string>{
                                     "start " + key + " 1 (null) recorded=1 prompt-untouched=1",
                                     "refresh " + key + " reads (null)",
                                 }));
    // The whole options value is compared with ==, set from the configured app id and fixed
    // numbers.
    const sdk::RatingPrompt::Options expected{Config::d()->appId(), 5.0, 5, -1, 2.0, true};
    EXPECT_EQ(prompt_->options(), expected);

    // The refresh went over HTTP; the prompt counted the launch and, in debug mode, offered itself.
    EXPECT_EQ(analytics_->getConfigParams(kSeconds), "10");
    // A single launch has counted one use.
    EXPECT_EQ(prompt_->record().useCount(), 1);
    auto alert = shownAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Rate Clipvora");
    ASSERT_EQ(alert->numberOfButtons(), 3);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "No, Thanks");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "Rate Clipvora");
    EXPECT_EQ(alert->buttonTitleAtIndex(2), "Remind me later");
}

TEST_F(AppLaunchTest, thePromptFollowsTheUsersChoicesAcrossLaunches) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(shownAlert());
    // Index 2 is "Remind me later". It records a reminder, and the alert closes after the drain.
    shownAlert()->tapButtonAtIndex(2);  // Remind me later
    loop_.drain();
    EXPECT_FALSE(shownAlert());

    // Offline: no prompt, and the parameters of the earlier refresh still read.
    {
        feedserver::FeedServerOptions options;
        options.entries = 300;
        // Starting and then stopping a server yields a base URL with nothing listening. The block
        // scope restores both variables afterwards.
        feedserver::FeedServer gone(options);
        ASSERT_TRUE(gone.start());
        gone.stop();
        testsupport::ScopedEnv endpoint{"CLIPVORA_ANALYTICS_ENDPOINT",
                                        gone.baseUrl() + feedserver::FeedServer::kOnlineParamsPath};
        testsupport::ScopedEnv probe{"CLIPVORA_REACHABILITY_PROBE", gone.baseUrl() + feedserver::FeedServer::kProbePath};
        ASSERT_TRUE(launch());
    }
    // The failed refresh still logged the value cached by the first launch.
    EXPECT_EQ(analytics_->calls.back(), "refresh " + Config::d()->analyticsAppKey() + " reads 10");
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(analytics_->getConfigParams(kSeconds), "10");

    // Leaving the foreground takes the alert away and records nothing.
    ASSERT_TRUE(launch());
    ASSERT_TRUE(shownAlert());
    // The app becomes active before it enters the background, so the alert is dismissed by leaving
    // the foreground.
    ui::Application::sharedApplication().becomeActive();
    ui::Application::sharedApplication().enterBackground();
    loop_.drain();
    EXPECT_FALSE(shownAlert());
    EXPECT_FALSE(prompt_->record().declinedToRate());

    ASSERT_TRUE(launch());
    ASSERT_TRUE(shownAlert());
    shownAlert()->tapButtonAtIndex(1);  // Rate
    loop_.drain();
    // Rating opens one store URL, which carries the configured app id and the store host set in
    // the fixture.
    EXPECT_EQ(opened_, (std::vector<std::string>{
                           "itms-apps://apps.store.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                           "?type=Purple+Software&id=" +
                           Config::d()->appId()}));

    ASSERT_TRUE(launch());
    EXPECT_FALSE(shownAlert()) << "a rated version is not offered again";
    // Five launches: first, offline, background, rate and this one. Each was counted, including
    // the offline launch.
    EXPECT_EQ(prompt_->record().useCount(), 5);
}

}  // namespace
