#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/av/ffmpeg/FFmpegLog.h"
#include "platform/av/playback/AudioSink.h"
#include "tests/support/TestSupport.h"

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Logs each piece through FFmpeg as its code does, at the level given.
void ffmpegLog(int level, const std::vector<const char*>& pieces) {
    for (const char* piece : pieces) av_log(nullptr, level, "%s", piece);
}

}  // namespace

// What FFmpeg logs reaches the console only when a user could act on it, one entry per line.
TEST(FFmpegLog, onlyWarningsAndErrorsReachTheConsoleEachLineWhole) {
    av::ffmpeg::routeLogToConsole();
    struct Case {
        const char* name;
        int level;
        std::vector<const char*> pieces;
        std::vector<std::string> lines;  // what the console shows, after the program's name
    };
    const std::vector<Case> cases = {
        {"statistics", AV_LOG_INFO, {"frame I:1     Avg QP:20.00  size:  1234\n"}, {}},
        {"details", AV_LOG_VERBOSE, {"stream 0: 160x90\n"}, {}},
        {"warning", AV_LOG_WARNING, {"Timestamps are unset\n"}, {"FFmpeg: Timestamps are unset"}},
        {"errorInPieces", AV_LOG_ERROR, {"Invalid data ", "found when ", "processing input\n"},
         {"FFmpeg: Invalid data found when processing input"}},
        {"twoLinesAtOnce", AV_LOG_FATAL, {"first\nsecond\n"}, {"FFmpeg: first", "FFmpeg: second"}},
        {"controlBytesFromMedia", AV_LOG_WARNING, {"title \x1b[2Jcleared\n"}, {"FFmpeg: title ?[2Jcleared"}},
    };
    for (const auto& c : cases) {
        testsupport::ConsoleCapture console;
        ffmpegLog(c.level, c.pieces);
        const auto lines = linesOf(console.text());
        ASSERT_EQ(lines.size(), c.lines.size()) << c.name << ": " << console.text();
        for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(endsWith(lines[i], "]: " + c.lines[i])) << c.name << ": " << lines[i];
    }
}

// On a machine without a sound card the sound library's own complaints stay unprinted and the
// app says once, in one line, that clips play without sound. Where a device opens, nothing is said.
TEST(SoundOutput, noDeviceIsSaidOnceInOneLine) {
    testsupport::ScopedEnv driver("SDL_AUDIODRIVER", std::nullopt);
    testsupport::ConsoleCapture console;
    auto first = av::AudioSink::openDefault([](std::int16_t* out, int frames) { std::fill_n(out, frames * 2, 0); });
    const bool opened = first != nullptr;
    first.reset();
    auto second = av::AudioSink::openDefault([](std::int16_t* out, int frames) { std::fill_n(out, frames * 2, 0); });
    second.reset();
    av::AudioSink::releaseThreadState();

    const auto lines = linesOf(console.text());
    EXPECT_EQ(console.text().find("ALSA lib"), std::string::npos) << console.text();
    if (opened) {
        EXPECT_TRUE(lines.empty()) << console.text();
    } else {
        ASSERT_EQ(lines.size(), 1u) << console.text();
        EXPECT_NE(lines[0].find("]: No sound output ("), std::string::npos) << lines[0];
        EXPECT_TRUE(endsWith(lines[0], "): clips play without sound")) << lines[0];
    }
}
