#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "tests/support/TestSupport.h"
#include "tools/mediagen/TestMp4.h"

namespace avtest {

// Clips in the shapes that test an export's cuts, each made on first use and kept for the test
// program: 160 x 90 at 25 frames a second with sound, a keyframe every 2 s and B-frames, as an
// MP4, as Matroska and as HLS (whose streams carry no length), and one tagged as turned by 90
// degrees, as phones record portrait clips.
class ExportClips {
public:
    static ExportClips& shared() {
        static ExportClips clips;
        return clips;
    }
    std::filesystem::path sparse() { return made("sparse.mp4", mediagen::Container::Mp4, kSeconds, 0); }
    std::filesystem::path sparseMatroska() { return made("sparse.mkv", mediagen::Container::Matroska, kSeconds, 0); }
    std::filesystem::path sparseHls() { return made("sparse.m3u8", mediagen::Container::Hls, kSeconds, 0); }
    std::filesystem::path turned() { return made("turned.mp4", mediagen::Container::Mp4, 4, 90); }
    static constexpr double kSeconds = 12;
    static constexpr double kFrame_s = 1.0 / 25;

private:
    std::filesystem::path made(const char* name, mediagen::Container container, double seconds, int rotation) {
        const std::filesystem::path path = dir_.path() / name;
        std::lock_guard lock(mutex_);
        if (std::filesystem::exists(path)) return path;
        mediagen::TestMp4Options options;
        options.durationSeconds = seconds;
        options.width = 160;
        options.height = 90;
        options.keyframeSeconds = 2;
        options.bFrames = 2;
        options.rotationDegrees = rotation;
        options.container = container;
        std::string error;
        if (!mediagen::writeTestMp4(path, options, &error)) ADD_FAILURE() << "cannot make a clip: " << error;
        return path;
    }
    testsupport::TempDir dir_;
    std::mutex mutex_;
};

}  // namespace avtest
