#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/analytics/Analytics.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/FeedServer.h"

namespace {

using feedserver::Fault;
using feedserver::FeedServer;
using feedserver::FeedServerOptions;

constexpr const char* kSeconds = "SecondsOfHomeInterstitialAd";
constexpr const char* kHits = "HowManyHitsForOneInterstitialAd";

std::unique_ptr<FeedServer> startServer(std::map<std::string, std::string> params, Fault fault = Fault::None,
                                        feedserver::Attack attack = feedserver::Attack::None,
                                        std::vector<std::string> localFiles = {}) {
    FeedServerOptions options;
    options.entries = 300;
    options.fault = fault;
    options.attack = attack;
    options.localFiles = std::move(localFiles);
    options.onlineParams = std::move(params);
    auto server = std::make_unique<FeedServer>(std::move(options));
    std::string error;
    EXPECT_TRUE(server->start(&error)) << error;
    return server;
}

// Each launch is a fresh service on the same home container, as a new process would be.
class AnalyticsTest : public ::testing::Test {
protected:
    std::optional<std::string> launchAndRefresh(const std::optional<std::string>& endpoint, const char* key) {
        testsupport::ScopedEnv env{"CLIPVORA_ANALYTICS_ENDPOINT", endpoint};
        sdk::Analytics analytics;
        analytics.updateOnlineConfig();
        ns::dispatch::waitForGlobalIdle();
        return analytics.getConfigParams(key);
    }

    testsupport::TempDir home_;
    testsupport::ScopedEnv homeEnv_{"CLIPVORA_HOME", home_.str()};
    // A bundle without a settings file, so only the variables set here name endpoints.
    testsupport::TempDir bundle_;
    testsupport::ScopedEnv bundleEnv_{"CLIPVORA_BUNDLE_DIR", bundle_.str()};
};

TEST_F(AnalyticsTest, firstLaunchReadsNothingUntilTheRefreshHasCompleted) {
    auto server = startServer({{kSeconds, "10"}, {kHits, "3"}});
    testsupport::ScopedEnv env{"CLIPVORA_ANALYTICS_ENDPOINT", server->baseUrl() + FeedServer::kOnlineParamsPath};
    sdk::Analytics analytics;
    EXPECT_EQ(analytics.getConfigParams(kSeconds), std::nullopt);

    analytics.updateOnlineConfig();
    ns::dispatch::waitForGlobalIdle();
    EXPECT_EQ(analytics.getConfigParams(kSeconds), "10");
    EXPECT_EQ(analytics.getConfigParams(kHits), "3");
    EXPECT_EQ(analytics.getConfigParams("NoSuchParameter"), std::nullopt);
    // Written through to the preferences file, where the next process finds it.
    ns::UserDefaults onDisk(ns::UserDefaults::standardUserDefaults()->filePath());
    auto stored = onDisk.dictionaryForKey(sdk::Analytics::kOnlineConfigDefaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->at(kHits), ns::PlistValue("3"));
}

TEST_F(AnalyticsTest, aLaterLaunchReadsTheLastGoodRefreshWhateverBecameOfItsOwn) {
    auto first = startServer({{kSeconds, "7"}});
    ASSERT_EQ(launchAndRefresh(first->baseUrl() + FeedServer::kOnlineParamsPath, kSeconds), "7");

    // Replies that are not an object of parameters: the feed's faulty pages stand in for a
    // broken endpoint.
    auto error = startServer({}, Fault::ServerError);
    auto garbage = startServer({}, Fault::Garbage);
    auto array = startServer({}, Fault::TopLevelArray);
    auto cut = startServer({}, Fault::ClosedMidBody);
    // A hostile endpoint: parameter files that never end or inflate past their cap, and one that
    // redirects to a local file of parameters.
    testsupport::TempDir dir;
    const std::string localParams = (dir.path() / "params.json").string();
    std::ofstream(localParams) << R"({"SecondsOfHomeInterstitialAd": "99"})";
    auto endless = startServer({}, Fault::None, feedserver::Attack::EndlessBodies);
    auto bomb = startServer({}, Fault::None, feedserver::Attack::CompressedBombs);
    auto redirect = startServer({}, Fault::None, feedserver::Attack::ForeignRedirects, {localParams});
    auto closed = startServer({});
    const std::string closedUrl = closed->baseUrl() + FeedServer::kOnlineParamsPath;
    closed->stop();

    struct Case {
        const char* what;
        std::optional<std::string> endpoint;
    } cases[] = {
        {"no endpoint", std::nullopt},
        {"empty endpoint", ""},
        {"not an address", "http://127.0.0.1:1/a b"},
        {"closed port", closedUrl},
        {"HTTP 500 page", error->pageUrl(0)},
        {"garbage body", garbage->pageUrl(0)},
        {"top-level array", array->pageUrl(0)},
        {"connection cut mid-body", cut->pageUrl(0)},
        {"endless", endless->baseUrl() + FeedServer::kOnlineParamsPath},
        {"compressed bomb", bomb->baseUrl() + FeedServer::kOnlineParamsPath},
        {"redirect to a local file", redirect->baseUrl() + FeedServer::kOnlineParamsPath},
    };
    for (const auto& c : cases) EXPECT_EQ(launchAndRefresh(c.endpoint, kSeconds), "7") << c.what;

    // A good refresh replaces the whole set: a parameter the server dropped is gone.
    auto second = startServer({{kHits, "1"}});
    EXPECT_EQ(launchAndRefresh(second->baseUrl() + FeedServer::kOnlineParamsPath, kHits), "1");
    EXPECT_EQ(sdk::Analytics().getConfigParams(kSeconds), std::nullopt);
}

// The preferences cannot keep a NUL: a parameter holding one in its name or its text is left
// out with a console line, and the rest of the same reply is kept instead of lost with it.
TEST_F(AnalyticsTest, aParameterHoldingANulIsLeftOutAndTheRestOfTheReplyKept) {
    auto server = startServer({{kSeconds, "10"}, {kHits, std::string("3\0x", 3)}, {std::string("Bad\0Name", 8), "1"}});
    testsupport::ConsoleCapture console;
    EXPECT_EQ(launchAndRefresh(server->baseUrl() + FeedServer::kOnlineParamsPath, kSeconds), "10");
    EXPECT_EQ(sdk::Analytics().getConfigParams(kHits), std::nullopt);
    const auto stored = ns::UserDefaults(ns::UserDefaults::standardUserDefaults()->filePath())
                            .dictionaryForKey(sdk::Analytics::kOnlineConfigDefaultsKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, (ns::PlistValue::Dictionary{{kSeconds, ns::PlistValue("10")}}));
    EXPECT_TRUE(console.contains("Online parameter \"HowManyHitsForOneInterstitialAd\" is left out")) << console.text();
    EXPECT_TRUE(console.contains("Online parameter \"Bad\\x00Name\" is left out")) << console.text();
}

}  // namespace
