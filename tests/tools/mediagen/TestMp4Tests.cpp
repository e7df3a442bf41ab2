#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TestSupport.h"
#include "tools/mediagen/MediaProbe.h"
#include "tools/mediagen/TestMp4.h"

namespace {

struct ClipCase {
    double seconds;
    int width;
    int height;
    int fps;
};

class TestMp4Clip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(TestMp4Clip, decodesWithVideoAudioAndDuration) {
    const ClipCase c = GetParam();
    testsupport::TempDir dir;
    const auto path = dir.path() / "clip.mp4";
    std::string error;

    ASSERT_TRUE(mediagen::writeTestMp4(path, {c.seconds, c.width, c.height, c.fps, 440.0, 44100}, &error))
        << error;

    const auto probe = mediagen::probeMedia(path);
    ASSERT_TRUE(probe.opened);
    EXPECT_TRUE(probe.hasVideo);
    EXPECT_TRUE(probe.hasAudio);
    EXPECT_EQ(probe.audioCodec, "aac");
    EXPECT_EQ(probe.videoCodec, mediagen::testMp4VideoCodecName());
    EXPECT_EQ(probe.width, c.width);
    EXPECT_EQ(probe.height, c.height);
    EXPECT_NEAR(probe.durationSeconds, c.seconds, 0.15);
    EXPECT_EQ(probe.decodedVideoFrames, static_cast<int>(c.seconds * c.fps));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "clip.mp4.part"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, TestMp4Clip,
                         ::testing::Values(ClipCase{1.0, 160, 90, 25}, ClipCase{3.0, 320, 180, 25},
                                           ClipCase{2.0, 480, 270, 30}));

TEST(TestMp4, badOptionsOrPathLeaveNoFile) {
    testsupport::TempDir dir;
    struct Case {
        std::filesystem::path path;
        mediagen::TestMp4Options options;
    };
    const Case cases[] = {
        {dir.path() / "odd.mp4", {1.0, 161, 90, 25, 440.0, 44100}},
        {dir.path() / "zero.mp4", {0.0, 160, 90, 25, 440.0, 44100}},
        {dir.path() / "missing" / "dir.mp4", {1.0, 160, 90, 25, 440.0, 44100}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(mediagen::writeTestMp4(c.path, c.options, &error)) << c.path;
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
