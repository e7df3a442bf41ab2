/*
 * Tests the store helpers. appStoreReviewURL builds a review address from an app identifier; its
 * template depends on CLIPVORA_SYSTEM_VERSION, and its hosts come from CLIPVORA_STORE_HOST and
 * CLIPVORA_STORE_SECOND_HOST. retrievePriceOfApp asks a lookup service at the store host and reads
 * the first result's price, giving zero on each failure case. A local httplib server answers as
 * the lookup service, replying per identifier and recording each identifier it is asked for. The
 * SettingsBundle tests cover addItems and deleteItemsWithTitles, which rewrite the
 * PreferenceSpecifiers list of a settings property list into a save path.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QXUtility/QXUtility+Store.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "tests/support/TestSupport.h"

namespace {

// A reply of exactly the given size, its tail the text of a long string.
std::string padded(const std::string& head, std::size_t size) {
    // The reply is the head, then 'n' characters, then the closing quote and brace, followed by
    // one space of padding. For a head of 40 and a size of 100, that is 57 'n' characters plus 2
    // closing characters, reaching 99, and the space makes 100. The size must be at least the
    // head's size plus 3.
    std::string reply = head + std::string(size - head.size() - 3, 'n') + "\"}";
    // The reply is padded with spaces up to the given size.
    reply += std::string(size - reply.size(), ' ');
    return reply;
}

// The store's lookup service on loopback: each identifier has its reply body and status.
class LookupServer {
public:
    LookupServer() {
        // Each request's id parameter is recorded under the mutex, because requests are handled on
        // the server's thread while the test reads ids.
        server_.Get("/lookup", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.get_param_value("id");
            {
                std::lock_guard lock(mutex_);
                ids_.push_back(id);
            }
            const auto reply = replies.find(id);
            // An unknown identifier gets a 404 with no body.
            if (reply == replies.end()) {
                res.status = 404;
                return;
            }
            res.status = reply->second.first;
            res.set_content(reply->second.second, "application/json");
        });
        // The server binds to a free loopback port first, so host() is known before listening
        // starts on the server's own thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // stop makes listen_after_bind return, so the listening thread can be joined.
    ~LookupServer() {
        server_.stop();
        thread_.join();
    }
    std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }

    // The table covers a good reply, an empty result, text that is not JSON, a server error,
    // wrongly shaped replies, a missing or null price, a price given as text, a 404 that still
    // carries a price, a body with invalid UTF-8, an identifier holding a space and "&id=1", and
    // replies just over and under kMaximumPriceReplyBytes.
    std::map<std::string, std::pair<int, std::string>> replies = {
        {"1", {200, R"({"resultCount":1,"results":[{"price":0.99,"currency":"USD"}]})"}},
        {"2", {200, R"({"resultCount":0,"results":[]})"}},
        {"3", {200, "not json at all"}},
        {"4", {500, ""}},
        {"5", {200, R"([{"price":1}])"}},
        {"6", {200, R"({"results":{"price":1}})"}},
        {"7", {200, R"({"results":[7]})"}},
        {"8", {200, R"({"results":[{"currency":"USD"}]})"}},
        {"9", {200, R"({"results":[{"price":null}]})"}},
        {"10", {200, R"({"results":[{"price":"2.49"}]})"}},
        {"11", {404, R"({"results":[{"price":3}]})"}},
        {"12", {200, "{\"results\":[{\"price\":1,\"name\":\"\xff\xfe\"}]}"}},
        {"a b&id=1", {200, R"({"results":[{"price":4.99}]})"}},
        {"13", {200, padded(R"({"results":[{"price":5}],"notes":")", QXUtility::kMaximumPriceReplyBytes + 1)}},
        {"14", {200, padded(R"({"results":[{"price":6}],"notes":")", QXUtility::kMaximumPriceReplyBytes - 100)}},
    };

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> ids_;
};

TEST(StoreReviewURL, templateFollowsTheSystemVersion) {
    testsupport::ScopedEnv host("CLIPVORA_STORE_HOST", "store.test");
    testsupport::ScopedEnv second("CLIPVORA_STORE_SECOND_HOST", "second.store.test");
    const std::string a = "itms-apps://second.store.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                          "?type=Purple+Software&id=123";
    const std::string b = "itms-apps://store.test/app/id123";
    const std::string c = "itms-apps://store.test/WebObjects/MZStore.woa/wa/viewContentsUserReviews"
                          "?id=123&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software";
    // "7.0" and "7.0.6" give the short address b, and versions from 8.0 up give c. "6.1", "7.1" to
    // "7.9" and unparsable text give a, which uses the second host.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"6.1", a}, {"7.0", b}, {"7.0.6", b}, {"7.1", a}, {"7.1.2", a}, {"7.9", a},
        {"8.0", c}, {"8.4.1", c}, {"9.3", c}, {"not a version", a},
    };
    for (const auto& [version, expected] : cases) {
        testsupport::ScopedEnv system("CLIPVORA_SYSTEM_VERSION", version);
        // Number and text identifiers must give the same address.
        const auto fromNumber = QXUtility::appStoreReviewURL(123);
        const auto fromText = QXUtility::appStoreReviewURL("123");
        ASSERT_TRUE(fromNumber) << version;
        ASSERT_TRUE(fromText) << version;
        EXPECT_EQ(fromNumber->absoluteString(), expected) << version;
        EXPECT_EQ(fromText->absoluteString(), expected) << version;
    }
}

TEST(StoreReviewURL, identifiersAreEscapedAndAMissingHostGivesNothing) {
    testsupport::ScopedEnv system("CLIPVORA_SYSTEM_VERSION", "9.0");
    testsupport::ScopedEnv second("CLIPVORA_STORE_SECOND_HOST", "second.store.test");
    {
        testsupport::ScopedEnv host("CLIPVORA_STORE_HOST", "store.test");
        const auto url = QXUtility::appStoreReviewURL("12 3&type=x");
        ASSERT_TRUE(url);
        // The identifier comes back whole as the id value, so its space and ampersand were escaped
        // and did not add another parameter.
        EXPECT_EQ(url->queryDictionary().at("id"), "12 3&type=x");
        EXPECT_EQ(url->queryDictionary().at("type"), "Purple+Software");
        EXPECT_EQ(url->host(), "store.test");
    }
    testsupport::ScopedEnv noHost("CLIPVORA_STORE_HOST", "");
    // An empty store host gives no address.
    EXPECT_FALSE(QXUtility::appStoreReviewURL(123));
}

class StorePrice : public ::testing::Test {
protected:
    LookupServer server;
    // This member is declared after server, so the server's port is known when the host variable
    // is set.
    testsupport::ScopedEnv host{"CLIPVORA_STORE_HOST", server.host()};
};

TEST_F(StorePrice, priceIsReadFromTheFirstResultAndEveryFailureIsZero) {
    // The text price "2.49" is read as 2.49, and the 404 reply still gives 3. The reply over the
    // byte limit gives 0, the one under it gives 6, and the body with invalid UTF-8 gives 0.
    const std::vector<std::pair<std::string, double>> cases = {
        {"1", 0.99}, {"2", 0}, {"3", 0}, {"4", 0}, {"5", 0}, {"6", 0}, {"7", 0},
        {"8", 0}, {"9", 0}, {"10", 2.49}, {"11", 3}, {"12", 0}, {"13", 0}, {"14", 6}, {"unknown", 0},
    };
    for (const auto& [id, price] : cases) EXPECT_DOUBLE_EQ(QXUtility::retrievePriceOfApp(id), price) << id;
    // The numeric overload asks for identifier "1" and reads the same price.
    EXPECT_DOUBLE_EQ(QXUtility::retrievePriceOfApp(1), 0.99);
}

TEST_F(StorePrice, theIdentifierReachesTheServiceAsOneValue) {
    EXPECT_DOUBLE_EQ(QXUtility::retrievePriceOfApp("a b&id=1"), 4.99);
    // The server received the identifier as one id value, with no separate id taken from the
    // "&id=1" inside it.
    EXPECT_EQ(server.ids(), std::vector<std::string>{"a b&id=1"});
}

TEST(StorePriceOffline, noServiceGivesZero) {
    // Nothing listens on the discard port of loopback.
    testsupport::ScopedEnv host("CLIPVORA_STORE_HOST", "http://127.0.0.1:9");
    EXPECT_DOUBLE_EQ(QXUtility::retrievePriceOfApp(1), 0);
    // An empty host also gives zero.
    testsupport::ScopedEnv none("CLIPVORA_STORE_HOST", "");
    EXPECT_DOUBLE_EQ(QXUtility::retrievePriceOfApp(1), 0);
}

TEST_F(StorePrice, completionHearsThePriceOnTheMainThread) {
    testsupport::VirtualMainLoop main;
    std::vector<double> prices;
    std::vector<std::thread::id> threads;
    // runUntil turns the virtual main loop until both completions have run. Each completion must
    // run on this test's thread, the one turning that loop.
    for (const char* id : {"1", "2"})
        QXUtility::retrievePriceOfApp(id, [&](double price) {
            prices.push_back(price);
            threads.push_back(std::this_thread::get_id());
        });
    ASSERT_TRUE(main.runUntil([&] { return prices.size() == 2; }));
    // The order of the completions is not fixed, so the prices are sorted before comparing.
    std::sort(prices.begin(), prices.end());
    EXPECT_EQ(prices, (std::vector<double>{0, 0.99}));
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
}

class SettingsBundle : public ::testing::Test {
protected:
    // Each test's log has its own capturing logger.
    SettingsBundle() { log.addLogger(logger); }

    // entry builds a titled toggle entry. untitled builds a group entry with no Title, which every
    // deletion case keeps.
    static ns::PlistValue entry(const char* title) {
        return ns::PlistValue::Dictionary{{"Type", "PSToggleSwitchSpecifier"}, {"Title", title}};
    }
    static ns::PlistValue untitled() { return ns::PlistValue::Dictionary{{"Type", "PSGroupSpecifier"}}; }

    std::string write(const std::string& name, const ns::PlistValue& value) {
        const std::string path = dir.str() + "/" + name;
        EXPECT_TRUE(ns::PropertyListSerialization::writeFile(path, value));
        return path;
    }
    // A settings file made of StringsTable plus the given PreferenceSpecifiers list.
    ns::PlistValue bundleWith(ns::PlistValue::Array list) {
        return ns::PlistValue::Dictionary{{"StringsTable", "Root"}, {"PreferenceSpecifiers", std::move(list)}};
    }
    std::optional<ns::PlistValue> read(const std::string& path) { return ns::PropertyListSerialization::readFile(path); }

    testsupport::TempDir dir;
    sdk::Log log;
    std::shared_ptr<sdk::CapturingLogger> logger = std::make_shared<sdk::CapturingLogger>();
};

TEST_F(SettingsBundle, addedEntriesGoInFrontAndTheRestOfTheFileStays) {
    const auto source = write("Root.plist", bundleWith({entry("P"), entry("Q")}));
    // The added entries go before the existing ones, in their given order. The result is written
    // to the save path, and the source is left as it was.
    QXUtility::addItems({entry("X"), entry("Y")}, source, dir.str() + "/Saved.plist", log);
    EXPECT_EQ(read(dir.str() + "/Saved.plist"), bundleWith({entry("X"), entry("Y"), entry("P"), entry("Q")}));
    EXPECT_EQ(read(source), bundleWith({entry("P"), entry("Q")}));
    log.flush();
    ASSERT_EQ(logger->messages().size(), 1u);
    // One message is logged, and it holds the written list as XML property list text.
    EXPECT_NE(logger->messages().front().message.find("<string>X</string>"), std::string::npos);
}

TEST_F(SettingsBundle, deletionDropsEveryEntryWithAGivenTitle) {
    struct Case {
        std::vector<std::string> titles;
        ns::PlistValue::Array kept;
    };
    const std::vector<Case> cases = {
        {{"A"}, {entry("B"), untitled()}},
        {{"A", "B"}, {untitled()}},
        {{}, {entry("A"), entry("B"), entry("A"), untitled()}},
        {{"missing"}, {entry("A"), entry("B"), entry("A"), untitled()}},
    };
    for (const auto& c : cases) {
        // The file is rewritten for each case because every case saves over it.
        const auto path = write("Root.plist", bundleWith({entry("A"), entry("B"), entry("A"), untitled()}));
        // The save path is the read path: the file is replaced in one step.
        QXUtility::deleteItemsWithTitles(c.titles, path, path, log);
        EXPECT_EQ(read(path), bundleWith(c.kept)) << c.titles.size();
    }
}

TEST_F(SettingsBundle, aFileWithoutAUsableListWritesNothingOrStartsAnEmptyOne) {
    const std::string saved = dir.str() + "/Saved.plist";
    const auto notADictionary = write("Array.plist", ns::PlistValue::Array{entry("P")});
    const auto oddList = write("Odd.plist", ns::PlistValue::Dictionary{{"PreferenceSpecifiers", "text"}});
    // For a top-level array, a PreferenceSpecifiers that is not a list, or a missing file, neither
    // call writes the save path.
    for (const auto& source : {notADictionary, oddList, dir.str() + "/missing.plist"}) {
        QXUtility::addItems({entry("X")}, source, saved, log);
        QXUtility::deleteItemsWithTitles({"P"}, source, saved, log);
        EXPECT_FALSE(std::filesystem::exists(saved)) << source;
    }
    const auto noList = write("NoList.plist", ns::PlistValue::Dictionary{{"StringsTable", "Root"}});
    QXUtility::addItems({entry("X")}, noList, saved, log);
    // A dictionary without PreferenceSpecifiers is read as an empty list. The result keeps
    // StringsTable and holds only the added entry.
    EXPECT_EQ(read(saved), bundleWith({entry("X")}));
}

}  // namespace
