#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/TestSupport.h"
#include "tools/mediagen/TestMp4.h"

namespace avtest {

// Clips in the shapes that test an export's cuts, made once for the test program: 160 x 90 at
// 25 frames a second with sound, a keyframe every 2 s and B-frames, as an MP4, as Matroska and as
// HLS (whose streams carry no length), and one tagged as turned by 90 degrees, as phones record
// portrait clips.
class ExportClips {
public:
    static ExportClips& shared() {
        static ExportClips clips;
        return clips;
    }
    const std::filesystem::path& dir() const { return dir_.path(); }
    std::filesystem::path sparse() const { return dir_.path() / "sparse.mp4"; }
    std::filesystem::path sparseMatroska() const { return dir_.path() / "sparse.mkv"; }
    std::filesystem::path sparseHls() const { return dir_.path() / "sparse.m3u8"; }
    std::filesystem::path turned() const { return dir_.path() / "turned.mp4"; }
    static constexpr double kSeconds = 12;
    static constexpr double kFrame_s = 1.0 / 25;

private:
    ExportClips() {
        make(sparse(), mediagen::Container::Mp4, kSeconds, 0);
        make(sparseMatroska(), mediagen::Container::Matroska, kSeconds, 0);
        make(sparseHls(), mediagen::Container::Hls, kSeconds, 0);
        make(turned(), mediagen::Container::Mp4, 4, 90);
    }
    void make(const std::filesystem::path& path, mediagen::Container container, double seconds, int rotation) {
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
    }
    testsupport::TempDir dir_;
};

}  // namespace avtest
