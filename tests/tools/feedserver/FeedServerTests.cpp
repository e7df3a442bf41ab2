/*
 * Tests the feed server over HTTP. Each fixture test starts a FeedServer from a set of options and
 * connects an httplib client to its loopback port, then checks the JSON pages, covers, house ad,
 * online parameters and probe it serves. Other tests cover the fault modes that spoil only page
 * responses, a port that is already taken, and the clip files written into a media directory.
 * startServer must run before get or getJson, since both use the client it makes; calling it again
 * replaces both the server and the client.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/TestSupport.h"
#include "tools/feedserver/Catalogue.h"
#include "tools/feedserver/FeedServer.h"
#include "tools/mediagen/MediaProbe.h"

namespace {

using nlohmann::json;
using feedserver::Fault;
using feedserver::FeedServer;
using feedserver::FeedServerOptions;

// One server per test on a free port, with a small catalogue and no clips unless asked.
class FeedServerTest : public ::testing::Test {
protected:
    // The options are moved into the server. A failed start is reported with the server's own
    // error text, and the client is made only once the server knows its port.
    void startServer(FeedServerOptions options = smallCatalogue()) {
        server_ = std::make_unique<FeedServer>(std::move(options));
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        // Both timeouts are in seconds, so a stalled or half-closed server fails the request
        // instead of holding the test.
        client_->set_connection_timeout(5);
        client_->set_read_timeout(10);
    }

    // Three hundred entries give the page tests a known end: offset 295 is the last full page
    // minus five.
    static FeedServerOptions smallCatalogue() {
        FeedServerOptions o;
        o.entries = 300;
        return o;
    }

    httplib::Result get(const std::string& path) { return client_->Get(path); }

    // A failed request or a non-200 status gives a null json. Parsing with exceptions off gives a
    // discarded value for bad text, so callers test is_object or is_array instead of catching.
    json getJson(const std::string& path) {
        auto res = get(path);
        if (!res || res->status != 200) return json();
        return json::parse(res->body, nullptr, false);
    }

    std::unique_ptr<FeedServer> server_;
    std::unique_ptr<httplib::Client> client_;
};

// Width and height from a PNG's header chunk; 0x0 when the bytes are not a PNG.
std::pair<int, int> pngSize(const std::string& png) {
    // At least 24 bytes are needed: the 8-byte signature, the IHDR chunk's length and type, then
    // width at byte 16 and height at byte 20, each four bytes with the most significant first.
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // The unsigned char casts keep bytes of 0x80 and above from sign-extending before the shifts.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
}

// Any byte of 0x80 or above counts, so UTF-8 titles with CJK characters are told apart from plain
// ASCII ones.
bool hasNonAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return true;
    return false;
}

TEST_F(FeedServerTest, pagesHoldTenEntriesAndRunShortPastTheEnd) {
    startServer();
    struct Case {
        long long offset;
        std::size_t entries;
    };
    // With 300 entries, offsets 0 and 120 give full pages, 295 leaves 5 (295 to 299) and 299
    // leaves 1. Offsets 300 and 4999 lie past the end and -3 lies before the start, so all three
    // give an empty list while still giving a page object.
    const Case cases[] = {{0, 10}, {120, 10}, {295, 5}, {299, 1}, {300, 0}, {4999, 0}, {-3, 0}};
    for (const auto& c : cases) {
        const json page = getJson(FeedServer::pagePath(c.offset));
        ASSERT_TRUE(page.is_object()) << c.offset;
        ASSERT_TRUE(page["videoList"].is_array()) << c.offset;
        EXPECT_EQ(page["videoList"].size(), c.entries) << c.offset;
        // The sid list has four entries on every page, even an empty one.
        EXPECT_EQ(page["videoSidList"].size(), 4u) << c.offset;
        if (c.entries) {
            // The expected vid is "VCLIP" followed by the offset zero-padded to five digits:
            // offset 120 gives VCLIP00120 and 295 gives VCLIP00295.
            EXPECT_EQ(page["videoList"][0]["vid"], "VCLIP" + std::string(5 - std::to_string(c.offset).size(), '0') +
                                                        std::to_string(c.offset));
        }
    }
    // This path is written by hand because pagePath takes a long long and this offset is beyond
    // any 64-bit value; the server answers it with 404, not a page.
    EXPECT_EQ(get("/nc/video/home/99999999999999999999-10.html")->status, 404);
}

TEST_F(FeedServerTest, entriesCarryEveryRecordKeyWithTheServiceTypes) {
    startServer();
    // The server's base URL is used below to check that every link points back at this same
    // server.
    const std::string base = server_->baseUrl();
    const json page = getJson(FeedServer::pagePath(40));
    ASSERT_EQ(page["videoList"].size(), 10u);
    const char* textKeys[] = {"cover", "description", "m3u8_url", "m3u8Hd_url", "mp4_url", "mp4_Hd_url",
                              "ptime", "replyBoard", "replyid", "title", "vid", "videosource"};
    // The service sends these as numbers although the records keep some of them as text.
    const char* numberKeys[] = {"length", "playCount", "playersize", "replyCount"};
    int chinese = 0, english = 0;
    for (const json& e : page["videoList"]) {
        for (const char* key : textKeys) EXPECT_TRUE(e[key].is_string()) << key;
        for (const char* key : numberKeys) EXPECT_TRUE(e[key].is_number_integer()) << key;
        // rfind with position 0 is a prefix test: each link must begin with the base URL followed
        // by a slash.
        for (const char* key : {"cover", "mp4_url", "mp4_Hd_url", "m3u8_url"})
            EXPECT_EQ(e[key].get<std::string>().rfind(base + "/", 0), 0u) << e[key];
        (hasNonAscii(e["title"]) ? chinese : english)++;
    }
    // The ten entries at offset 40 split evenly between non-ASCII and ASCII titles.
    EXPECT_EQ(chinese, 5);
    EXPECT_EQ(english, 5);
    for (const json& s : page["videoSidList"])
        for (const char* key : {"imgsrc", "sid", "title"}) EXPECT_TRUE(s[key].is_string()) << key;
}

TEST_F(FeedServerTest, servesCoversHouseAdOnlineParametersAndProbe) {
    startServer();
    // Covers are numbered by entry index, so with 300 entries the last one is 299 and 300 must
    // give 404. Neighbouring covers must differ in content.
    auto cover = get("/covers/7.png");
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->get_header_value("Content-Type"), "image/png");
    EXPECT_EQ(pngSize(cover->body), std::make_pair(320, 180));
    EXPECT_NE(cover->body, get("/covers/8.png")->body);
    EXPECT_EQ(get("/covers/300.png")->status, 404);

    EXPECT_EQ(pngSize(get(FeedServer::kHouseAdPath)->body), std::make_pair(640, 100));

    // The online parameters come back as strings, even where their values are numbers.
    const json params = getJson(FeedServer::kOnlineParamsPath);
    EXPECT_EQ(params["SecondsOfHomeInterstitialAd"], "5");
    EXPECT_EQ(params["HowManyHitsForOneInterstitialAd"], "3");

    auto probe = get(FeedServer::kProbePath);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->status, 200);
}

TEST_F(FeedServerTest, faultModesBreakOnlyThePages) {
    startServer();
    struct Case {
        Fault fault;
        int status;
        std::function<bool(const std::string&)> bodyCheck;
    };
    // ServerError gives an HTML 500 page and Garbage gives non-empty text that is not JSON.
    // TopLevelArray gives valid JSON that is an array. WrongTypes gives an object with a number
    // where an entry belongs, a number as a title, and an object where the sid array belongs. Slow
    // still gives a normal ten-entry page.
    const Case cases[] = {
        {Fault::ServerError, 500, [](const std::string& b) { return b.find("<html>") != std::string::npos; }},
        {Fault::Garbage, 200, [](const std::string& b) { return !b.empty() && !json::accept(b); }},
        {Fault::TopLevelArray, 200, [](const std::string& b) { return json::parse(b).is_array(); }},
        {Fault::WrongTypes, 200,
         [](const std::string& b) {
             const json j = json::parse(b);
             return j["videoList"][0] == 7 && j["videoList"][5]["title"] == 1000 && j["videoSidList"].is_object();
         }},
        {Fault::Slow, 200, [](const std::string& b) { return json::parse(b)["videoList"].size() == 10; }},
    };
    for (const auto& c : cases) {
        // Each case sets its fault on the same running server, with the same 200 ms argument, just
        // before requesting the first page.
        server_->setFault(c.fault, std::chrono::milliseconds(200));
        auto res = get(FeedServer::pagePath(0));
        ASSERT_TRUE(res) << feedserver::faultName(c.fault);
        EXPECT_EQ(res->status, c.status) << feedserver::faultName(c.fault);
        EXPECT_TRUE(c.bodyCheck(res->body)) << feedserver::faultName(c.fault);
        // The cover request under every fault must still succeed, so the faults reach only page
        // responses.
        EXPECT_EQ(get("/covers/0.png")->status, 200) << feedserver::faultName(c.fault);
    }
}

TEST_F(FeedServerTest, closedMidBodyCutsTheConnection) {
    FeedServerOptions o = smallCatalogue();
    // This fault is set through the options at construction rather than with setFault on a running
    // server.
    o.fault = Fault::ClosedMidBody;
    startServer(o);
    auto res = get(FeedServer::pagePath(0));
    // The test passes whether the request fails outright or returns something other than a
    // complete 200 response with valid JSON.
    EXPECT_FALSE(res && res->status == 200 && json::accept(res->body));
}

TEST(FeedServerNames, faultNamesRoundTrip) {
    for (Fault f : {Fault::None, Fault::ServerError, Fault::Garbage, Fault::TopLevelArray, Fault::WrongTypes,
                    Fault::Slow, Fault::ClosedMidBody})
        EXPECT_EQ(feedserver::faultFromName(feedserver::faultName(f)), f);
    // A name that matches no fault gives an empty result.
    EXPECT_FALSE(feedserver::faultFromName("sometimes"));
}

TEST(FeedServerPort, aTakenPortFailsToStart) {
    FeedServer first;
    // The second server asks for the exact port the first still holds, so its start must fail and
    // fill in error text.
    ASSERT_TRUE(first.start());
    FeedServerOptions o;
    o.port = first.port();
    FeedServer second(o);
    std::string error;
    EXPECT_FALSE(second.start(&error));
    EXPECT_FALSE(error.empty());
}

// Downloads each clip the first page points at and decodes it; the clips are made once per
// directory, and the half-made ones of a run killed while it made them are cleared at the next start.
TEST_F(FeedServerTest, clipsAreGeneratedOnceAndDecodeWithTheAdvertisedLength) {
    // The media directory is a path inside the temporary directory that does not exist yet.
    testsupport::TempDir media;
    FeedServerOptions o = smallCatalogue();
    o.mediaDir = media.path() / "clips";
    startServer(o);
    const json page = getJson(FeedServer::pagePath(0));
    testsupport::TempDir downloads;
    // Only the first clips.size() entries of page 0 are checked, one per clip in the set, each at
    // both sizes.
    for (std::size_t i = 0; i < o.clips.size(); ++i) {
        const json& e = page["videoList"][i];
        for (const char* key : {"mp4_url", "mp4_Hd_url"}) {
            const std::string url = e[key];
            // Stripping the base URL leaves the path the client requests.
            auto res = get(url.substr(server_->baseUrl().size()));
            ASSERT_TRUE(res && res->status == 200) << url;
            const auto file = downloads.path() / ("clip" + std::to_string(i) + key + ".mp4");
            std::ofstream(file, std::ios::binary) << res->body;
            const auto probe = mediagen::probeMedia(file);
            EXPECT_TRUE(probe.hasVideo && probe.hasAudio) << url;
            EXPECT_NEAR(probe.durationSeconds, e["length"].get<double>(), 0.15) << url;
            EXPECT_GT(probe.decodedVideoFrames, 0) << url;
        }
    }
    const auto clip = o.mediaDir / o.clips.fileName(0, false);
    // The write time is taken before the server stops. If it is unchanged after the restart, the
    // clip was not made again.
    const auto madeAt = std::filesystem::last_write_time(clip);
    server_.reset();
    // A ".part" file stands for a clip cut off while being written; the restarted server must
    // delete it.
    const auto halfMade = o.mediaDir / (o.clips.fileName(1, true) + ".part");
    std::ofstream(halfMade, std::ios::binary) << "cut off";
    startServer(o);
    EXPECT_EQ(std::filesystem::last_write_time(clip), madeAt);
    EXPECT_FALSE(std::filesystem::exists(halfMade));
}

}  // namespace
