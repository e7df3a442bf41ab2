/*
 * Tests the rating prompt by simulating app launches against a temporary home container, a
 * per-test bundle directory and a local feed server used as the reachability probe, each chosen
 * through an environment variable. Every launch builds a fresh prompt with the same thresholds,
 * wires in the shared recording presenter and a date source read from the virtual main-loop clock,
 * and reports the launch. It then waits for the global dispatch queues and drains the main loop,
 * so any offer has reached the presenter before the test asserts. The home container outlives each
 * launch within a test, so use counts, the tracked version and earlier choices carry from one
 * launch to the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/sdk/rating/RatingPrompt.h"
#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/FeedServer.h"

namespace {

using ns::PlistValue;
using sdk::RatingPrompt;

// Seconds since 1970 added to the virtual clock, so every date the prompt sees is far from the
// zero that the tests read as an unset reminder date.
constexpr double kEpoch = 1'700'000'000;
// One day in virtual-clock nanoseconds; loop_.advance(kDay) moves now() forward by 86 400 seconds.
constexpr ns::Nanos kDay = 86'400 * ns::kNanosPerSecond;
constexpr const char* kAppId = "1043217765";

// A start failure is only a non-fatal expectation carrying the server's error text, and the server
// is returned either way.
std::unique_ptr<feedserver::FeedServer> startServer() {
    feedserver::FeedServerOptions options;
    options.entries = 300;
    auto server = std::make_unique<feedserver::FeedServer>(options);
    std::string error;
    EXPECT_TRUE(server->start(&error)) << error;
    return server;
}

// The screen side of the prompt: remembers what it was asked to show and open.
class RecordingPresenter : public sdk::RatingAlertPresenter {
public:
    // Alerts are kept in arrival order, and offers() counts them across every launch of a test.
    void presentAlert(const sdk::RatingAlert& alert) override { presented.push_back(alert); }
    void dismissAlert() override { ++dismissals; }
    // Reporting success lets the rate path go on as if the store page opened.
    bool openURL(const std::string& url) override {
        opened.push_back(url);
        return true;
    }

    std::vector<sdk::RatingAlert> presented;
    int dismissals = 0;
    std::vector<std::string> opened;
};

// Simulated launches: each is a fresh prompt on the same home container, set up as the app
// sets it up, with dates taken from the virtual clock.
class RatingPromptTest : public ::testing::Test {
protected:
    // The server starts first because the probe variable is built from its base address; version
    // "1" is the bundle every test starts from.
    void SetUp() override {
        server_ = startServer();
        // Launches see the network as reachable unless a test overrides this variable for a while.
        probeEnv_ = std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_REACHABILITY_PROBE", server_->baseUrl() + feedserver::FeedServer::kProbePath);
        installBundle({{"CFBundleVersion", PlistValue("1")}, {"CFBundleDisplayName", PlistValue("Clipvora")}});
    }

    // A bundle of its own per call: the main bundle is looked up by its directory.
    void installBundle(PlistValue::Dictionary info, PlistValue::Dictionary strings = {}) {
        // emplace leaves an identifier already in the caller's dictionary untouched and adds the
        // shared one otherwise.
        info.emplace("CFBundleIdentifier", PlistValue("com.clipvora.test"));
        // Earlier bundle directories are kept alive in bundles_ until the fixture is destroyed,
        // not removed when the next bundle is installed.
        bundles_.push_back(std::make_unique<testsupport::TempDir>());
        const std::string dir = bundles_.back()->str();
        ASSERT_TRUE(ns::PropertyListSerialization::writeFile(dir + "/Info.plist", PlistValue(info)));
        // The strings file is written only for localised entries, so cases without them have no
        // InfoPlist.strings at all.
        if (!strings.empty()) {
            ASSERT_TRUE(ns::PropertyListSerialization::writeFile(dir + "/InfoPlist.strings", PlistValue(strings)));
        }
        // Released first so the previous ScopedEnv is gone before the new one sets the variable; a
        // plain assignment would destroy the old one only after the new one was made.
        bundleEnv_.reset();
        bundleEnv_ = std::make_unique<testsupport::ScopedEnv>("CLIPVORA_BUNDLE_DIR", dir);
    }

    // Thresholds are 5 days, 5 uses, -1 significant events and 2 days before reminding. With debug
    // on, the first launch is already offered, as the tests expect; the non-debug test shows the
    // gates applying.
    std::shared_ptr<RatingPrompt> launch(bool debug = true) {
        auto prompt = RatingPrompt::create();
        prompt->setAppId(kAppId);
        prompt->setDaysUntilPrompt(5.0);
        prompt->setUsesUntilPrompt(5);
        prompt->setSignificantEventsUntilPrompt(-1);
        prompt->setTimeBeforeReminding(2.0);
        prompt->setDebug(debug);
        prompt->setPresenter(presenter_);
        // Reading the virtual clock means loop_.advance moves every date the prompt records.
        prompt->setDateSource([this] { return now(); });
        prompt->appLaunched(true);
        // The global queues are waited on before the main loop is drained, so work they hand to
        // the main loop is queued in time to run in the drain.
        ns::dispatch::waitForGlobalIdle();
        loop_.drain();
        return prompt;
    }

    // For example, after advancing 90 seconds from start, this gives 1 700 000 090 seconds since
    // 1970.
    ns::Date now() {
        return ns::Date(kEpoch + static_cast<double>(loop_.clock().now()) / ns::kNanosPerSecond);
    }
    std::size_t offers() const { return presenter_->presented.size(); }

    // Members are built in declaration order, so home_ exists before homeEnv_ reads its path, and
    // they are torn down in reverse.
    testsupport::VirtualMainLoop loop_;
    testsupport::TempDir home_;
    testsupport::ScopedEnv homeEnv_{"CLIPVORA_HOME", home_.str()};
    testsupport::ScopedEnv storeEnv_{"CLIPVORA_STORE_HOST", "apps.store.test"};
    std::unique_ptr<feedserver::FeedServer> server_;
    std::unique_ptr<testsupport::ScopedEnv> probeEnv_;
    std::vector<std::unique_ptr<testsupport::TempDir>> bundles_;
    std::unique_ptr<testsupport::ScopedEnv> bundleEnv_;
    // One presenter serves every launch in a test, so its counts and lists accumulate across
    // launches.
    std::shared_ptr<RecordingPresenter> presenter_ = std::make_shared<RecordingPresenter>();
};

// No time has passed, so the first-use date equals now(), and the single launch gives a use count
// of 1.
TEST_F(RatingPromptTest, offersTheAlertWithItsTextsAndButtonsInOrder) {
    auto prompt = launch();
    ASSERT_EQ(offers(), 1u);
    const sdk::RatingAlert expected{
        "Rate Clipvora",
        "If you enjoy using Clipvora, would you mind taking a moment to rate it? It won't take more than a "
        "minute. Thanks for your support!",
        "No, Thanks",
        {"Rate Clipvora", "Remind me later"}};
    EXPECT_EQ(presenter_->presented[0], expected);
    EXPECT_TRUE(prompt->isShowingAlert());
    EXPECT_EQ(prompt->record().useCount(), 1);
    EXPECT_EQ(prompt->record().trackedVersion(), "1");
    EXPECT_DOUBLE_EQ(prompt->record().firstUseDate(), now().timeIntervalSince1970());
}

// Each case installs its own bundle, and the static ratingAlert() reads whichever bundle is
// current. A localised CFBundleName does not override an unlocalised display name, and with no
// names at all the title holds "(null)".
TEST_F(RatingPromptTest, theAppNameComesFromTheLocalisedDisplayNameThenTheDisplayNameThenTheBundleName) {
    struct Case {
        PlistValue::Dictionary info;
        PlistValue::Dictionary localised;
        const char* title;
    } cases[] = {
        {{{"CFBundleDisplayName", PlistValue("Shown")}, {"CFBundleName", PlistValue("Named")}},
         {{"CFBundleDisplayName", PlistValue("短视频")}},
         "Rate 短视频"},
        {{{"CFBundleDisplayName", PlistValue("Shown")}, {"CFBundleName", PlistValue("Named")}},
         {{"CFBundleName", PlistValue("Other")}},
         "Rate Shown"},
        {{{"CFBundleName", PlistValue("Named")}}, {}, "Rate Named"},
        {{}, {}, "Rate (null)"},
    };
    for (const auto& c : cases) {
        installBundle(c.info, c.localised);
        EXPECT_EQ(RatingPrompt::ratingAlert().title, c.title);
    }
}

// The reminder date is the click time, 90 seconds after the launch, not the launch time; remind
// opens no URL.
TEST_F(RatingPromptTest, remindLaterRecordsTheTimeAndTheNextLaunchOffersAgain) {
    auto first = launch();
    ASSERT_EQ(offers(), 1u);
    loop_.advance(90 * ns::kNanosPerSecond);
    first->clickedButtonAtIndex(RatingPrompt::kRemindButtonIndex);
    EXPECT_FALSE(first->isShowingAlert());
    EXPECT_DOUBLE_EQ(first->record().reminderDate(), now().timeIntervalSince1970());
    EXPECT_TRUE(presenter_->opened.empty());

    auto second = launch();
    EXPECT_EQ(offers(), 2u);
    EXPECT_EQ(second->record().useCount(), 2);
}

// A day after declining, the launch counts the use but does not offer. Installing version "2"
// resets the record: one use, first use now, no decline and a reminder date of 0.
TEST_F(RatingPromptTest, declineSilencesThisVersionUntilANewVersionResetsTheRecord) {
    launch()->clickedButtonAtIndex(RatingPrompt::kDeclineButtonIndex);
    loop_.advance(kDay);
    auto again = launch();
    EXPECT_EQ(offers(), 1u);
    EXPECT_TRUE(again->record().declinedToRate());

    installBundle({{"CFBundleVersion", PlistValue("2")}, {"CFBundleDisplayName", PlistValue("Clipvora")}});
    loop_.advance(kDay);
    auto updated = launch();
    EXPECT_EQ(offers(), 2u);
    const auto& record = updated->record();
    EXPECT_EQ(record.trackedVersion(), "2");
    EXPECT_EQ(record.useCount(), 1);
    EXPECT_FALSE(record.declinedToRate());
    EXPECT_DOUBLE_EQ(record.firstUseDate(), now().timeIntervalSince1970());
    EXPECT_EQ(record.reminderDate(), 0);
}

// Versions below 8.0, including the three-part 7.1.2, get the app-page address and 8.0 or later
// the reviews address; each case has its own home so no rated record carries over.
TEST_F(RatingPromptTest, rateMarksTheVersionAndOpensTheStorePageForTheSystemVersion) {
    const std::string reviews =
        "itms-apps://apps.store.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id=";
    struct Case {
        const char* systemVersion;
        std::string url;
    } cases[] = {
        {"7.0", std::string("itms-apps://apps.store.test/app/id") + kAppId},
        {"7.1.2", std::string("itms-apps://apps.store.test/app/id") + kAppId},
        {"8.0", reviews + kAppId},
        {"9.3", reviews + kAppId},
    };
    for (const auto& c : cases) {
        testsupport::TempDir home;
        testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
        testsupport::ScopedEnv system{"CLIPVORA_SYSTEM_VERSION", c.systemVersion};
        presenter_->opened.clear();
        // The presenter is shared across cases, so offers are compared with the count before this
        // case.
        const std::size_t before = offers();
        auto prompt = launch();
        ASSERT_EQ(offers(), before + 1) << c.systemVersion;
        prompt->clickedButtonAtIndex(RatingPrompt::kRateButtonIndex);
        EXPECT_EQ(presenter_->opened, std::vector<std::string>{c.url}) << c.systemVersion;
        EXPECT_TRUE(prompt->record().ratedCurrentVersion());
        // A further launch on the same home must not offer again for the rated version.
        launch();
        EXPECT_EQ(offers(), before + 1) << "a rated version is not offered again";
    }
}

TEST_F(RatingPromptTest, anUnreachableNetworkSkipsTheOfferButStillCountsTheUse) {
    // A server started and stopped leaves an address on which nothing listens.
    auto closed = startServer();
    const std::string closedProbe = closed->baseUrl() + feedserver::FeedServer::kProbePath;
    closed->stop();
    struct Case {
        const char* what;
        std::optional<std::string> probe;
    } cases[] = {
        {"no probe address", std::nullopt},
        {"empty probe address", ""},
        {"not an address", "http://127.0.0.1/a b"},
        {"nothing listening", closedProbe},
    };
    // The home container is shared across cases, so the use count keeps rising by one per case.
    std::int64_t uses = 0;
    for (const auto& c : cases) {
        testsupport::ScopedEnv probe{"CLIPVORA_REACHABILITY_PROBE", c.probe};
        auto prompt = launch();
        EXPECT_EQ(offers(), 0u) << c.what;
        EXPECT_EQ(prompt->record().useCount(), ++uses) << c.what;
    }
    // The per-case ScopedEnv has gone, so the live probe from SetUp applies again.
    launch();
    EXPECT_EQ(offers(), 1u) << "offered at the first launch that reaches the network";
}

TEST_F(RatingPromptTest, resigningActiveDismissesTheAlertWithoutRecordingAChoice) {
    auto prompt = launch();
    ASSERT_TRUE(prompt->isShowingAlert());
    // The app is made active first so that the resign is a change away from the active state.
    ui::Application::sharedApplication().becomeActive();
    ui::Application::sharedApplication().resignActive();
    EXPECT_EQ(presenter_->dismissals, 1);
    EXPECT_FALSE(prompt->isShowingAlert());
    EXPECT_FALSE(prompt->record().declinedToRate());
    EXPECT_FALSE(prompt->record().ratedCurrentVersion());
    EXPECT_EQ(prompt->record().reminderDate(), 0);

    // A late button from the gone alert changes nothing; a second resign has nothing to dismiss.
    prompt->clickedButtonAtIndex(RatingPrompt::kDeclineButtonIndex);
    ui::Application::sharedApplication().becomeActive();
    ui::Application::sharedApplication().resignActive();
    EXPECT_EQ(presenter_->dismissals, 1);
    EXPECT_FALSE(prompt->record().declinedToRate());

    // No choice was stored, so the next launch offers again.
    launch();
    EXPECT_EQ(offers(), 2u);
}

// Day 4 reaches five uses but only four days since first use; day 5 meets both. After the reminder
// on day 5, day 6 is one day later and day 7 is two, so offers fall on 5, 7 and 9.
TEST_F(RatingPromptTest, withoutDebugTheDaysUsesAndReminderGateTheOffer) {
    // One launch a day: five uses are reached on day 4, five days since the first use on day 5.
    std::vector<int> offeredOnDay;
    std::shared_ptr<RatingPrompt> prompt;
    for (int day = 0; day <= 9; ++day) {
        const std::size_t before = offers();
        prompt = launch(false);
        if (offers() > before) {
            offeredOnDay.push_back(day);
            // Reminded on day 5, it waits two whole days.
            prompt->clickedButtonAtIndex(RatingPrompt::kRemindButtonIndex);
        }
        loop_.advance(kDay);
    }
    EXPECT_EQ(offeredOnDay, (std::vector<int>{5, 7, 9}));
    // One use per day over days 0 to 9 gives 10.
    EXPECT_EQ(prompt->record().useCount(), 10);
}

// The second report counts a use but, with the alert still showing, presents nothing new.
TEST_F(RatingPromptTest, aSecondLaunchReportWhileTheAlertShowsDoesNotStackAnother) {
    auto prompt = launch();
    prompt->appLaunched(true);
    ns::dispatch::waitForGlobalIdle();
    loop_.drain();
    EXPECT_EQ(offers(), 1u);
    EXPECT_EQ(prompt->record().useCount(), 2);
}

}  // namespace
