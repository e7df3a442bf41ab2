/*
 * Builds the sample feed as JSON from index arithmetic alone: entry(i) derives every field from i,
 * the base URL and the clip set, so the same index always gives the same object. page(offset)
 * gathers up to kPageSize consecutive entries from offset. It adds kSidsPerPage channel entries
 * from sidEntry and a fixed home sid. Titles alternate between two word lists by parity, and
 * publication times fall by 37 minutes per index.
 */
#include "tools/feedserver/Catalogue.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace feedserver {
namespace {

constexpr std::array<const char*, 8> kChineseTitles = {
    "城市夜景延时摄影", "小猫第一次见到雪", "十分钟快手早餐",   "山间徒步的清晨",
    "街头篮球过人集锦", "海边日落与归船",   "老手艺人的木雕课", "地铁里的即兴演奏",
};
constexpr std::array<const char*, 8> kEnglishTitles = {
    "Night city time-lapse",  "A puppy meets the sea", "Ten-minute breakfast", "Morning on the ridge",
    "Street football tricks", "Harbour at sunset",     "The paper-cut artist", "Rooftop jazz session",
};
constexpr std::array<const char*, 4> kSources = {"新媒体", "Clipvora Studio", "视频广场", "Community"};

// Formats one size_t into a 96-byte buffer, and snprintf truncates anything longer; fmt must take
// exactly one %zu argument.
std::string printf1(const char* fmt, std::size_t n) {
    char buf[96];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

// Publication times step back from a fixed moment, so the list reads newest first.
std::string publicationTime(std::size_t index) {
    // Each index moves the time back 37 minutes (2220 s), so index 3 lies 6660 s before index 0.
    std::time_t t = 1463738779 - static_cast<std::time_t>(index) * 37 * 60;
    std::tm tm{};
    // gmtime_r yields UTC, so the text does not depend on the machine's time zone.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

}  // namespace

Catalogue::Catalogue(std::string baseUrl, std::size_t entryCount, ClipSet clips)
    : base_(std::move(baseUrl)), count_(entryCount), clips_(std::move(clips)) {}

std::string Catalogue::title(std::size_t index) {
    // Neighbours share a word: indexes 4 and 5 both use word 2, the first from the Chinese list
    // and the second from the English one. Words repeat every 16 indexes, while the appended index
    // + 1 keeps every title distinct.
    const std::size_t word = (index / 2) % kChineseTitles.size();
    if (index % 2 == 0) return std::string(kChineseTitles[word]) + printf1(" 第%zu期", index + 1);
    return std::string(kEnglishTitles[word]) + printf1(" #%zu", index + 1);
}

nlohmann::json Catalogue::entry(std::size_t i) const {
    // clipOf takes the index modulo the clip count, so the clip set must hold at least one clip.
    const std::size_t clip = clipOf(i);
    // "VCLIP" plus the index padded to five digits, e.g. 42 gives VCLIP00042; replyid reuses it.
    const std::string vid = printf1("VCLIP%05zu", i);
    const std::string media = base_ + "/media/";
    // Entries 3, 10, 17… get an empty description. playCount and replyCount are index multiples
    // reduced modulo 200000 and 977: entry 30 gets 237570 % 200000 = 37570 plays and 930 replies.
    // The casts store them as signed JSON integers.
    return {
        {"cover", base_ + printf1("/covers/%zu.png", i)},
        {"description", i % 7 == 3 ? std::string() : "示例视频 " + std::to_string(i + 1) + " · sample clip"},
        {"length", clips_.clip(clip).seconds},
        {"m3u8_url", media + "clip-" + std::to_string(clip) + "/list.m3u8"},
        {"m3u8Hd_url", media + "clip-" + std::to_string(clip) + "-hd/list.m3u8"},
        {"mp4_url", media + clips_.fileName(clip, false)},
        {"mp4_Hd_url", media + clips_.fileName(clip, true)},
        {"playCount", static_cast<long long>((i * 7919) % 200000)},
        {"playersize", 1},
        {"ptime", publicationTime(i)},
        {"replyBoard", "video_bbs"},
        {"replyCount", static_cast<long long>((i * 31) % 977)},
        {"replyid", vid + "_bbs"},
        {"title", title(i)},
        {"vid", vid},
        {"videosource", kSources[i % kSources.size()]},
        {"sectiontitle", ""},
        {"topicName", i % 2 ? "Daily picks" : "每日精选"},
        {"videoTopic", {{"ename", "T1460515715287"}, {"tid", "T1460515715287"}}},
    };
}

// Channel k reuses cover k modulo the entry count; with no entries the divisor becomes 1, so every
// channel points at cover 0. Channel 0's sid "VAP00000" equals the page's videoHomeSid.
nlohmann::json Catalogue::sidEntry(std::size_t i) const {
    return {
        {"imgsrc", base_ + printf1("/covers/%zu.png", i % (count_ ? count_ : 1))},
        {"sid", printf1("VAP%05zu", i)},
        {"title", i % 2 ? "Channel " + std::to_string(i) : "频道 " + std::to_string(i)},
    };
}

nlohmann::json Catalogue::page(long long offset) const {
    nlohmann::json videos = nlohmann::json::array();
    // The loop ends at offset + 10, at count_, or at once on a negative offset. Offset -10 gives
    // an empty list, and offset count_ - 3 gives three entries.
    for (long long i = offset; i >= 0 && i < offset + kPageSize && static_cast<std::size_t>(i) < count_; ++i)
        videos.push_back(entry(static_cast<std::size_t>(i)));
    nlohmann::json sids = nlohmann::json::array();
    // The channel list does not depend on the offset; every page carries channels 0 to 3.
    for (int k = 0; k < kSidsPerPage; ++k) sids.push_back(sidEntry(static_cast<std::size_t>(k)));
    return {{"videoList", std::move(videos)}, {"videoSidList", std::move(sids)}, {"videoHomeSid", {{"sid", "VAP00000"}}}};
}

}  // namespace feedserver
