/*
 * Tests how DataManager fetches a feed page from a local FeedServer: which callbacks run, in what
 * order and on which thread, and what it keeps in its stored video and sid lists. Each test gets a
 * server with 300 entries and a fresh manager. request registers callbacks that write into a
 * shared Calls. fetch then runs the virtual main loop until the success callback sets done. The
 * cases cover good and short pages, server faults, capped replies and redirects, converted field
 * types, bad addresses, absent callbacks, the named-list fetch and the shared instance.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/DataManager.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URLConnection.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/sdk/logging/Log.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/Catalogue.h"
#include "tools/feedserver/ClipSet.h"
#include "tools/feedserver/FeedServer.h"

namespace {

using feedserver::Fault;
using feedserver::FeedServer;
using namespace std::chrono_literals;

// What the callbacks saw, in the order they ran.
struct Calls {
    // Tests compare the whole vector, so a failure followed by a success reads {"failed",
    // "success"}.
    std::vector<std::string> order;
    // Starts true and is ANDed in each callback, so one call off the main thread leaves it false
    // for good.
    bool allOnMain = true;
    std::optional<ns::Error> error;
    DataManager::SidList sids;
    DataManager::VideoList videos;
    // Only the success callback sets this, and fetch waits on it, so a failure alone never ends
    // the wait.
    bool done = false;
};

// Collects what the shared log receives during the scope, one line per message.
class LogCapture {
public:
    // The logger stays registered with the shared log for exactly the object's lifetime; the
    // destructor removes it so later scopes do not see it.
    LogCapture() { sdk::Log::shared().addLogger(logger_); }
    ~LogCapture() { sdk::Log::shared().removeLogger(logger_); }
    std::string str() const {
        // Flushes first so messages still pending in the shared log reach the capturing logger
        // before its lines are read.
        sdk::Log::shared().flush();
        std::string text;
        for (const auto& line : logger_->lines()) text += line + "\n";
        return text;
    }

private:
    std::shared_ptr<sdk::CapturingLogger> logger_ = std::make_shared<sdk::CapturingLogger>();
};

// A fresh client and a sample server on a free port; replies come back through a virtual main loop.
class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        feedserver::FeedServerOptions o;
        // pageUrl takes an offset into these entries and pages hold up to 10, so offset 296 leaves
        // entries 296 to 299, four records.
        o.entries = 300;
        server_ = std::make_unique<FeedServer>(o);
        std::string error;
        // An ASSERT in SetUp ends the test when the server cannot start, printing the server's
        // error text.
        ASSERT_TRUE(server_->start(&error)) << error;
        manager_ = std::make_shared<DataManager>();
    }

    std::shared_ptr<Calls> request(const std::string& url) {
        auto calls = std::make_shared<Calls>();
        // Both callbacks capture the shared_ptr by value, so Calls stays valid whenever the
        // manager calls them, even after request returns.
        manager_->getSIDArrayWithURLString(
            url,
            [calls](const DataManager::SidList& sids, const DataManager::VideoList& videos) {
                calls->order.push_back("success");
                calls->allOnMain = calls->allOnMain && ns::isMainThread();
                calls->sids = sids;
                calls->videos = videos;
                calls->done = true;
            },
            [calls](const ns::Error& error) {
                calls->order.push_back("failed");
                calls->allOnMain = calls->allOnMain && ns::isMainThread();
                calls->error = error;
            });
        return calls;
    }

    // The bound is generous: a capped multi-megabyte reply under the sanitizers on a loaded machine
    // has been seen to take over 20 s, and only a hang should fail here.
    std::shared_ptr<Calls> fetch(const std::string& url) {
        auto calls = request(url);
        // The bound is in nanoseconds. On timeout runUntil returns false and the URL is reported,
        // but calls is still returned so the later expectations run.
        EXPECT_TRUE(loop_.runUntil([&] { return calls->done; }, 90 * ns::kNanosPerSecond)) << url;
        return calls;
    }

    // Fills the stored lists from a good page, so a later request shows whether it kept them.
    void primeStoredLists() {
        // Clears any fault an earlier case set, so priming always sees a good reply.
        server_->setFault(Fault::None);
        fetch(server_->pageUrl(0));
        // An ASSERT here keeps a case from running against a store that priming failed to fill.
        ASSERT_EQ(manager_->videoArray()->size(), 10u);
    }

    testsupport::VirtualMainLoop loop_;
    std::unique_ptr<FeedServer> server_;
    std::shared_ptr<DataManager> manager_;
};

TEST_F(DataManagerTest, aGoodPageBecomesRecordsInFeedOrder) {
    // Before any fetch both stored lists are absent optionals, not empty lists.
    EXPECT_FALSE(manager_->videoArray().has_value());
    EXPECT_FALSE(manager_->sidArray().has_value());

    // Offset 20 gives entries 20 to 29, so record i matches catalogue entry 20 + i, and its clip
    // is index (20 + i) modulo the clip count.
    const auto calls = fetch(server_->pageUrl(20));

    EXPECT_EQ(calls->order, std::vector<std::string>{"success"});
    EXPECT_TRUE(calls->allOnMain);
    ASSERT_EQ(calls->videos.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        const VideoModel& v = *calls->videos[i];
        EXPECT_EQ(v.title(), feedserver::Catalogue::title(20 + i));
        EXPECT_EQ(v.cover(), server_->baseUrl() + "/covers/" + std::to_string(20 + i) + ".png");
        // rfind with position 0 is a prefix test: the address must start with the server's media
        // path.
        EXPECT_EQ(v.mp4_url()->rfind(server_->baseUrl() + "/media/clip-", 0), 0u);
        const auto clips = feedserver::ClipSet::quick();
        EXPECT_EQ(v.length(), clips.clip((20 + i) % clips.size()).seconds);
        EXPECT_EQ(v.playersize(), "1");  // a number in the reply, text in the record
        EXPECT_TRUE(v.replyCount().has_value());
    }
    EXPECT_EQ(calls->sids.size(), 4u);
    EXPECT_EQ(manager_->videoArray()->size(), 10u);
    EXPECT_EQ(manager_->sidArray()->size(), 4u);
    // Compares the first elements of the two lists, so the stored list and the callback see the
    // same first record.
    EXPECT_EQ(manager_->videoArray()->front(), calls->videos.front());
}

TEST_F(DataManagerTest, pagesPastTheEndAreShortOrEmpty) {
    EXPECT_EQ(fetch(server_->pageUrl(296))->videos.size(), 4u);
    EXPECT_EQ(fetch(server_->pageUrl(4999))->videos.size(), 0u);
    // After the empty page the stored list is empty, not the 4 records fetched before, so an empty
    // reply still replaces what was stored.
    EXPECT_TRUE(manager_->videoArray()->empty());
}

// Every way the service can misbehave; none crashes, and only transport failures keep the lists.
TEST_F(DataManagerTest, faultModesEndInEmptyOrPartialListsWithoutLosingStoredOnes) {
    struct Case {
        Fault fault;
        std::chrono::milliseconds serverDelay;
        ns::Nanos clientTimeout;
        // When true, the case expects a failure followed by an empty success, with both stored
        // lists left as primed.
        bool transportFailure;
        std::size_t videos;
        std::size_t sids;
    };
    // The two Slow rows differ only in timing: a 200 ms delay within a 20 s timeout succeeds in
    // full, while a 20 s delay against a third of a second fails in transport. WrongTypes still
    // yields 10 records but no sids.
    const Case cases[] = {
        {Fault::ServerError, 0ms, 20 * ns::kNanosPerSecond, false, 0, 0},
        {Fault::Garbage, 0ms, 20 * ns::kNanosPerSecond, false, 0, 0},
        {Fault::TopLevelArray, 0ms, 20 * ns::kNanosPerSecond, false, 0, 0},
        {Fault::WrongTypes, 0ms, 20 * ns::kNanosPerSecond, false, 10, 0},
        {Fault::Slow, 200ms, 20 * ns::kNanosPerSecond, false, 10, 4},
        {Fault::Slow, 20000ms, ns::kNanosPerSecond / 3, true, 0, 0},
        {Fault::ClosedMidBody, 0ms, 20 * ns::kNanosPerSecond, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(feedserver::faultName(c.fault)));
        // Re-primes for every case, so stored is always a fresh copy of the 10 records from page
        // 0.
        primeStoredLists();
        const auto stored = *manager_->videoArray();
        server_->setFault(c.fault, c.serverDelay);
        manager_->setTimeoutInterval(c.clientTimeout);

        // Created after priming, so only the faulted fetch's log lines are captured.
        LogCapture log;
        const auto calls = fetch(server_->pageUrl(0));
        // Restores the 20 s timeout at once, so the next case's priming is not bound by this
        // case's third of a second.
        manager_->setTimeoutInterval(20 * ns::kNanosPerSecond);

        EXPECT_TRUE(calls->allOnMain);
        EXPECT_EQ(calls->videos.size(), c.videos);
        EXPECT_EQ(calls->sids.size(), c.sids);
        if (c.transportFailure) {
            EXPECT_EQ(calls->order, (std::vector<std::string>{"failed", "success"}));
            EXPECT_EQ(*manager_->videoArray(), stored);
            EXPECT_EQ(manager_->sidArray()->size(), 4u);
            // A transport failure logs one message that starts with the fixed prefix and an
            // NSURLErrorDomain error; non-transport cases log nothing at all.
            EXPECT_EQ(log.str().rfind("错误Error Domain=NSURLErrorDomain Code=", 0), 0u) << log.str();
        } else {
            EXPECT_EQ(calls->order, std::vector<std::string>{"success"});
            EXPECT_EQ(*manager_->videoArray(), calls->videos);
            EXPECT_EQ(*manager_->sidArray(), calls->sids);
            EXPECT_EQ(log.str(), "");
        }
    }
}

// A hostile feed's replies that are no page, or lead away from http: each fails as a transport
// error after its cap or at the redirect, and the local file holding a good page is never read.
TEST_F(DataManagerTest, repliesPastTheCapAndRedirectsAwayFromHttpFailAsTransportErrors) {
    testsupport::TempDir dir;
    const std::string localPage = (dir.path() / "page.json").string();
    // Puts a good page on disk for the hostile server to name among its local files.
    std::ofstream(localPage) << feedserver::Catalogue("http://127.0.0.1", 10, feedserver::ClipSet::quick()).page(0).dump();
    struct Case {
        feedserver::Attack attack;
        std::string path;
        // Compared with the code of the error passed to the failure callback.
        long code;
    };
    const Case cases[] = {
        {feedserver::Attack::HugeReply, FeedServer::pagePath(0), ns::URLConnection::kDataLengthExceedsMaximum},
        {feedserver::Attack::EndlessReply, FeedServer::pagePath(0), ns::URLConnection::kDataLengthExceedsMaximum},
        {feedserver::Attack::BombReply, FeedServer::pagePath(0), ns::URLConnection::kDataLengthExceedsMaximum},
        {feedserver::Attack::ForeignRedirects, "/hostile/redirect/0", -1002},
    };
    // Primed once for all cases; each case checks that the 10 stored records survive its failure.
    primeStoredLists();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(feedserver::attackName(c.attack)));
        feedserver::FeedServerOptions options;
        options.entries = 300;
        options.attack = c.attack;
        options.localFiles = {localPage};
        // Each case gets its own hostile server on its own port, stopped when the iteration ends.
        FeedServer hostile(options);
        ASSERT_TRUE(hostile.start());

        const auto calls = fetch(hostile.baseUrl() + c.path);

        EXPECT_EQ(calls->order, (std::vector<std::string>{"failed", "success"}));
        ASSERT_TRUE(calls->error.has_value());
        EXPECT_EQ(calls->error->code, c.code);
        EXPECT_TRUE(calls->videos.empty());
        EXPECT_EQ(manager_->videoArray()->size(), 10u);
    }
}

TEST_F(DataManagerTest, wrongTypesAreConvertedOrLeftEmpty) {
    server_->setFault(Fault::WrongTypes);
    const auto calls = fetch(server_->pageUrl(0));
    ASSERT_EQ(calls->videos.size(), 10u);
    struct Expect {
        std::optional<std::string> title;
        bool hasCover;
        bool hasMp4;
        std::int64_t length;
        std::int64_t playCount;
    };
    // Patterns repeat every four records: record 6 uses row 2, with an empty title, a cover, no
    // mp4 address, length 3 and play count -5.
    const Expect patterns[] = {
        {"1000", true, true, 42, 7},
        {std::nullopt, false, true, 0, 0},
        {"", true, false, 3, -5},
        {"1.5", true, true, 0, std::numeric_limits<std::int64_t>::max()},
    };
    for (std::size_t j = 0; j < calls->videos.size(); ++j) {
        const VideoModel& v = *calls->videos[j];
        Expect e = patterns[j % 4];
        // Only row 0's title depends on the index: records 0, 4 and 8 get "1000", "1004" and
        // "1008".
        if (j % 4 == 0) e.title = std::to_string(1000 + j);
        EXPECT_EQ(v.title(), e.title) << j;
        EXPECT_EQ(v.cover().has_value(), e.hasCover) << j;
        EXPECT_EQ(v.mp4_url().has_value(), e.hasMp4) << j;
        EXPECT_EQ(v.length(), e.length) << j;
        EXPECT_EQ(v.playCount(), e.playCount) << j;
    }
    EXPECT_TRUE(calls->sids.empty());
}

TEST_F(DataManagerTest, unreachableAndInvalidAddressesFailFirstThenSucceedEmpty) {
    int closedPort = 0;
    {
        FeedServer gone;
        ASSERT_TRUE(gone.start());
        closedPort = gone.port();
    }
    struct Case {
        std::string url;
        long code;
    };
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(closedPort) + FeedServer::pagePath(0), -1004},
        {"http://127.0.0.1:1/ space in it", -1002},
        {"", -1002},
    };
    primeStoredLists();
    for (const auto& c : cases) {
        LogCapture log;
        // Uses request instead of fetch so the order can be checked before the loop runs; neither
        // callback may run inside the call itself.
        const auto calls = request(c.url);
        EXPECT_TRUE(calls->order.empty()) << "reported before the call returned: " << c.url;
        EXPECT_TRUE(loop_.runUntil([&] { return calls->done; }, 20 * ns::kNanosPerSecond)) << c.url;

        EXPECT_EQ(calls->order, (std::vector<std::string>{"failed", "success"})) << c.url;
        EXPECT_TRUE(calls->allOnMain);
        ASSERT_TRUE(calls->error.has_value());
        EXPECT_EQ(calls->error->code, c.code) << c.url;
        EXPECT_TRUE(calls->videos.empty() && calls->sids.empty());
        EXPECT_EQ(manager_->videoArray()->size(), 10u);
        // Exactly one line is logged: the fixed prefix followed by the error's description.
        EXPECT_EQ(log.str(), "错误" + calls->error->description() + "\n");
    }
}

TEST_F(DataManagerTest, absentCallbacksAreSkipped) {
    for (const std::string& url : {server_->pageUrl(0), std::string("not a url")}) {
        // Null callbacks for both fetch kinds, on a good address and on one that cannot parse;
        // nothing may crash.
        manager_->getSIDArrayWithURLString(url, nullptr, nullptr);
        manager_->getVideoListWithURLString(url, "videoList", nullptr, nullptr);
    }
    LogCapture log;
    // Waits for background work, then drains the main loop, so every queued completion runs before
    // the check.
    ns::dispatch::waitForGlobalIdle();
    loop_.drain();
    // The stored list is filled even with no callbacks; the test below shows
    // getVideoListWithURLString stores nothing, so the 10 records come from
    // getSIDArrayWithURLString.
    EXPECT_EQ(manager_->videoArray()->size(), 10u);
}

TEST_F(DataManagerTest, videoListFetchReadsTheNamedListAndStoresNothing) {
    struct Case {
        std::string url;
        std::string listID;
        std::vector<std::string> order;
        std::size_t videos;
    };
    // A list name missing from the page still succeeds with no records. Unlike
    // getSIDArrayWithURLString, an unreachable address reports only the failure, with no success
    // after it.
    const Case cases[] = {
        {server_->pageUrl(0), "videoList", {"success"}, 10},
        {server_->pageUrl(0), "videoSidList", {"success"}, 4},
        {server_->pageUrl(0), "missing", {"success"}, 0},
        {"http://127.0.0.1:1/nothing", "videoList", {"failed"}, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> order;
        std::size_t videos = 0;
        bool onMain = true;
        LogCapture log;
        manager_->getVideoListWithURLString(
            c.url, c.listID,
            [&](const DataManager::VideoList& list, std::nullptr_t) {
                order.push_back("success");
                onMain = onMain && ns::isMainThread();
                videos = list.size();
            },
            [&](const ns::Error&) {
                order.push_back("failed");
                onMain = onMain && ns::isMainThread();
            });
        // Waits for the first callback, then lets pending work finish, so a second callback would
        // show up in order.
        EXPECT_TRUE(loop_.runUntil([&] { return !order.empty(); }, 20 * ns::kNanosPerSecond));
        ns::dispatch::waitForGlobalIdle();
        loop_.drain();
        EXPECT_EQ(order, c.order) << c.listID;
        EXPECT_EQ(videos, c.videos) << c.listID;
        EXPECT_TRUE(onMain);
    }
    // No case of the named-list fetch fills the stored video list.
    EXPECT_FALSE(manager_->videoArray().has_value());
}

TEST(DataManagerShared, isOneInstanceFromAnyThread) {
    std::shared_ptr<DataManager> fromWorker;
    std::atomic<bool> done{false};
    // Calls the shared accessor from a global queue, then compares it with a call on the test
    // thread.
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [&] {
        fromWorker = DataManager::shareManager();
        done = true;
    });
    // Waiting for the global queues to go idle makes sure the worker has written fromWorker before
    // it is read.
    ns::dispatch::waitForGlobalIdle();
    ASSERT_TRUE(done);
    EXPECT_EQ(fromWorker, DataManager::shareManager());
    EXPECT_NE(fromWorker, nullptr);
}

}  // namespace
