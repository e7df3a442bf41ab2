/*
 * Tests the feed's record types and its reply parsing. VideoModel and SidModel fill typed
 * properties from JSON through key-value setters: unknown keys are dropped, numbers are written as
 * text for text properties, and numeric text is read into integer properties, clamped to the
 * 64-bit range. DataManager::parseReply turns a raw reply body into lists of sid and video
 * records. The tests expect empty lists for a malformed body, while non-object elements of a
 * well-formed list are skipped and the rest keep their feed order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/DataManager.h"
#include "app/SidModel.h"
#include "app/VideoModel.h"

namespace {

using nlohmann::json;
using Text = std::optional<std::string>;
// These are the limits that integer properties clamp to when a value is out of range.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// json::parse throws on malformed text, so callers pass only valid JSON. Every key of the parsed
// value goes through the record's setters.
VideoModel videoFrom(const std::string& jsonText) {
    VideoModel v;
    v.setValuesForKeysWithDictionary(json::parse(jsonText));
    return v;
}

TEST(VideoModel, everyFeedKeyLandsInItsPropertyAndUnknownKeysAreDropped) {
    // "description" lands in descriptionDe. The numbers 1 and 56 become the texts "1" and "56".
    // topicName, videoTopic and setCover have no property, and they must not disturb the others.
    const VideoModel v = videoFrom(R"({
        "cover": "c", "description": "d", "length": 12, "m3u8_url": "m", "m3u8Hd_url": "mh",
        "mp4_url": "p", "mp4_Hd_url": "ph", "playCount": 34, "playersize": 1, "ptime": "t",
        "replyBoard": "rb", "replyCount": 56, "replyid": "ri", "title": "标题", "vid": "v",
        "videosource": "vs", "topicName": "dropped", "videoTopic": {"tid": "x"}, "setCover": "no"})");
    const std::pair<Text, Text> texts[] = {
        {v.cover(), "c"},       {v.descriptionDe(), "d"}, {v.m3u8_url(), "m"}, {v.m3u8Hd_url(), "mh"},
        {v.mp4_url(), "p"},     {v.mp4_Hd_url(), "ph"},   {v.playersize(), "1"}, {v.ptime(), "t"},
        {v.replyBoard(), "rb"}, {v.replyCount(), "56"},   {v.replyid(), "ri"},  {v.title(), "标题"},
        {v.vid(), "v"},         {v.videosource(), "vs"},
    };
    // The index printed on failure tells which pair failed.
    for (std::size_t i = 0; i < std::size(texts); ++i) EXPECT_EQ(texts[i].first, texts[i].second) << i;
    EXPECT_EQ(v.length(), 12);
    EXPECT_EQ(v.playCount(), 34);
}

TEST(VideoModel, missingKeysAndNonObjectsLeaveEverythingEmpty) {
    // An array, null, a string or a number sets no keys, so text properties stay nullopt and
    // integers stay 0.
    for (const char* input : {"{}", "[]", "null", "\"cover\"", "7"}) {
        const VideoModel v = videoFrom(input);
        EXPECT_EQ(v.cover(), std::nullopt) << input;
        EXPECT_EQ(v.title(), std::nullopt) << input;
        EXPECT_EQ(v.mp4_url(), std::nullopt) << input;
        EXPECT_EQ(v.descriptionDe(), std::nullopt) << input;
        EXPECT_EQ(v.length(), 0) << input;
        EXPECT_EQ(v.playCount(), 0) << input;
    }
}

TEST(VideoModel, textPropertiesTakeTextAndNumbersOnly) {
    // Numbers are turned into text in the forms listed, so 1e300 becomes "1e+300" and the unsigned
    // maximum stays exact. Booleans, arrays and objects give nullopt, as JSON null does, while an
    // empty string stays an empty text.
    const std::pair<const char*, Text> cases[] = {
        {R"("abc")", "abc"},
        {R"("")", ""},
        {"null", std::nullopt},
        {"125", "125"},
        {"-3", "-3"},
        {"1.5", "1.5"},
        {"1e300", "1e+300"},
        {"18446744073709551615", "18446744073709551615"},
        {"true", std::nullopt},
        {"[1]", std::nullopt},
        {R"({"a": "b"})", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        for (const char* key : {"title", "description", "mp4_url"}) {
            const VideoModel v = videoFrom(std::string("{\"") + key + "\": " + value + "}");
            // Each of the three text keys is read back through its own getter.
            const Text& got = std::string(key) == "title"         ? v.title()
                              : std::string(key) == "description" ? v.descriptionDe()
                                                                  : v.mp4_url();
            EXPECT_EQ(got, expected) << key << " = " << value;
        }
    }
}

TEST(VideoModel, integerPropertiesTakeNumbersAndNumericText) {
    // Text is read from its leading number after spaces, so "7 views" gives 7, and text without
    // digits gives 0. Fractions are cut toward zero (−3.9 gives −3), anything beyond the 64-bit
    // range saturates, and booleans, arrays and objects give 0.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"42", 42},
        {R"("42")", 42},
        {R"("7 views")", 7},
        {R"("  -12")", -12},
        {R"("abc")", 0},
        {R"("")", 0},
        {"null", 0},
        {"3.9", 3},
        {"-3.9", -3},
        {"1e300", kMax},
        {"-1e300", kMin},
        {"18446744073709551615", kMax},
        {R"("99999999999999999999")", kMax},
        {"true", 0},
        {"[1]", 0},
        {R"({"n": 1})", 0},
    };
    for (const auto& [value, expected] : cases) {
        const VideoModel v = videoFrom(std::string(R"({"length": )") + value + R"(, "playCount": )" + value + "}");
        EXPECT_EQ(v.length(), expected) << value;
        EXPECT_EQ(v.playCount(), expected) << value;
    }
}

TEST(VideoModel, aLaterValueReplacesAnEarlierOne) {
    VideoModel v;
    v.setValue("first", "title");
    // A null value clears the text set just before, rather than being ignored.
    v.setValue(nullptr, "title");
    EXPECT_EQ(v.title(), std::nullopt);
    v.setValue(json("done"), "description");
    // An undefined key is ignored and leaves the other properties as they were.
    v.setValueForUndefinedKey(json("ignored"), "nothing");
    EXPECT_EQ(v.descriptionDe(), "done");
}

TEST(SidModel, fillsItsThreeTextsAndDropsTheRest) {
    SidModel s;
    s.setValuesForKeysWithDictionary(
        json::parse(R"({"imgsrc": "i", "sid": 17, "title": null, "extra": "x", "description": "no"})"));
    EXPECT_EQ(s.imgsrc(), "i");
    EXPECT_EQ(s.sid(), "17");
    EXPECT_EQ(s.title(), std::nullopt);
}

// Replies as they come off the wire, and how many records each gives.
TEST(DataManagerParse, badRepliesGiveEmptyListsAndGoodElementsSurvive) {
    struct Case {
        std::string body;
        std::size_t sids;
        std::size_t videos;
    };
    // Lists must be arrays: a non-object element is skipped, but an empty object still counts as a
    // record, so the mixed list gives 2 videos and 1 sid. A body cut short or with invalid UTF-8
    // gives nothing even if its lists are complete, a leading byte order mark is accepted, and
    // 100000 levels of nesting give empty lists.
    const Case cases[] = {
        {"", 0, 0},
        {"<html><body>500</body></html>", 0, 0},
        {"\xff\xfe garbage", 0, 0},
        {R"([{"title": "a"}])", 0, 0},
        {R"("videoList")", 0, 0},
        {"{}", 0, 0},
        {R"({"videoList": []})", 0, 0},
        {R"({"videoList": [{"title": "a"}, {"title": "b"}]})", 0, 2},
        {R"({"videoSidList": [{"sid": "s"}]})", 1, 0},
        {R"({"videoList": {"title": "a"}, "videoSidList": "s"})", 0, 0},
        {R"({"videoList": [1, "x", null, [], {"title": "a"}, true, {}], "videoSidList": [{}, 2]})", 1, 2},
        {R"({"videoList": [{"title": "a"}], "videoSidList": [{"sid": "s"}])", 0, 0},  // cut short
        {"{\"videoList\": [{\"title\": \"\xc3\x28\"}]}", 0, 0},                       // not UTF-8
        {"\xef\xbb\xbf{\"videoList\": [{}]}", 0, 1},                                  // byte order mark
        {std::string(100000, '[') + std::string(100000, ']'), 0, 0},
    };
    for (const auto& c : cases) {
        const auto reply = DataManager::parseReply(c.body);
        // Only the first 80 characters are printed, which keeps the nesting case's failure message
        // short.
        EXPECT_EQ(reply.sids.size(), c.sids) << c.body.substr(0, 80);
        EXPECT_EQ(reply.videos.size(), c.videos) << c.body.substr(0, 80);
    }
}

TEST(DataManagerParse, recordsKeepFeedOrder) {
    const auto reply = DataManager::parseReply(
        R"({"videoList": [{"title": "一"}, {"title": "two"}, {"title": "三"}],
            "videoSidList": [{"sid": "a"}, {"sid": "b"}], "videoHomeSid": {"sid": "x"}})");
    ASSERT_EQ(reply.videos.size(), 3u);
    EXPECT_EQ(reply.videos[0]->title(), "一");
    EXPECT_EQ(reply.videos[1]->title(), "two");
    EXPECT_EQ(reply.videos[2]->title(), "三");
    ASSERT_EQ(reply.sids.size(), 2u);
    EXPECT_EQ(reply.sids[1]->sid(), "b");
    // parseVideoList reads the list under whatever key it is given, and a missing key gives an
    // empty list.
    EXPECT_EQ(DataManager::parseVideoList(R"({"other": [{"title": "o"}]})", "other").size(), 1u);
    EXPECT_TRUE(DataManager::parseVideoList(R"({"other": [{"title": "o"}]})", "videoList").empty());
}

}  // namespace
