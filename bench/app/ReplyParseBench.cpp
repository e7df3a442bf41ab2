/*
 * Measures how fast DataManager::parseReply reads a feed reply of 10 or 1000 video entries plus
 * four side entries, reporting bytes and items per second. The reply is built once as JSON text,
 * and only the parsing is timed.
 */
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/DataManager.h"

namespace {

// A reply shaped like the feed's, with n video entries and four side entries.
std::string replyWith(int n) {
    nlohmann::json videos = nlohmann::json::array();
    for (int i = 0; i < n; ++i) {
        const std::string base = "http://127.0.0.1:8080";
        // Fields vary with i so entries differ. For i = 4: length 3 + 4 % 3 = 4, playCount 31676,
        // replyCount 4, and the title takes its Chinese form because 4 % 2 is 0. Odd i get the
        // ASCII title.
        videos.push_back({{"cover", base + "/covers/" + std::to_string(i) + ".png"},
                          {"description", "示例视频 sample clip " + std::to_string(i)},
                          {"length", 3 + i % 3},
                          {"m3u8_url", base + "/media/clip-0/list.m3u8"},
                          {"m3u8Hd_url", base + "/media/clip-0-hd/list.m3u8"},
                          {"mp4_url", base + "/media/clip-0.mp4"},
                          {"mp4_Hd_url", base + "/media/clip-0-hd.mp4"},
                          {"playCount", i * 7919},
                          {"playersize", 1},
                          {"ptime", "2016-05-20 10:06:19"},
                          {"replyBoard", "video_bbs"},
                          {"replyCount", i % 977},
                          {"replyid", "VCLIP" + std::to_string(i) + "_bbs"},
                          {"title", i % 2 ? "Harbour at sunset #" + std::to_string(i) : "海边日落与归船 第" + std::to_string(i) + "期"},
                          {"vid", "VCLIP" + std::to_string(i)},
                          {"videosource", "新媒体"},
                          {"topicName", "每日精选"},
                          {"videoTopic", {{"tid", "T1460515715287"}}}});
    }
    nlohmann::json sids = nlohmann::json::array();
    for (int i = 0; i < 4; ++i) sids.push_back({{"imgsrc", "i"}, {"sid", "VAP" + std::to_string(i)}, {"title", "t"}});
    return nlohmann::json{{"videoList", videos}, {"videoSidList", sids}}.dump();
}

void parseReply(benchmark::State& state) {
    // The body is generated before the timed loop, so JSON building and dumping stay out of the
    // figure.
    const std::string body = replyWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto reply = DataManager::parseReply(body);
        // Keeps the parsed reply from being optimised away.
        benchmark::DoNotOptimize(reply);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    // Items count only the video entries, not the four side entries.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(parseReply)->Arg(10)->Arg(1000);
