/*
 * Checks writeTestMp4 by writing clips into a temporary directory and decoding them with
 * probeMedia. Parameterised sizes must come back with the asked size, codecs, duration and frame
 * count. Bad options or paths must fail with an error and leave no file. A table of shapes
 * (keyframe spacing, B-frames, audio layouts, rotation, frame rate, containers, HLS) must show
 * each shape once decoded.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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

    // The options are filled in field order, starting with the case's length, size and frame rate.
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
    // Every frame must decode: 1 s at 25 fps gives 25, 3 s at 25 gives 75, and 2 s at 30 gives 60.
    EXPECT_EQ(probe.decodedVideoFrames, static_cast<int>(c.seconds * c.fps));
    // A successful write leaves no ".part" file beside the clip.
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
    // A width of 161 is odd, a duration of zero is empty, and the third path's parent directory
    // does not exist; each case must fail.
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
    // Nothing at all is left in the directory, not even partial files from the failed writes.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The shapes real media has, each checked by decoding what was written.
struct ShapeCase {
    const char* name;
    mediagen::TestMp4Options options;
    const char* file;
    int keyframes;       // -1: not checked
    bool reordered;
    int channels;        // 0: no audio
    int rotation;
};

// Every shape starts at 4 s and 160x90, then the case's lambda changes its own fields; the rest
// keep the defaults of TestMp4Options.
mediagen::TestMp4Options shape(void (*edit)(mediagen::TestMp4Options&)) {
    mediagen::TestMp4Options o;
    o.durationSeconds = 4.0;
    o.width = 160;
    o.height = 90;
    edit(o);
    return o;
}

TEST(TestMp4, writesTheShapesRealMediaHas) {
    using mediagen::Container;
    const ShapeCase cases[] = {
        {"sparse keyframes with B-frames", shape([](auto& o) { o.keyframeSeconds = 2; o.bFrames = 2; }), "a.mp4", 2, true, 1, 0},
        {"no audio", shape([](auto& o) { o.audio = false; }), "b.mp4", 4, false, 0, 0},
        {"audio only", shape([](auto& o) { o.video = false; }), "c.m4a", -1, false, 1, 0},
        {"5.1 sound", shape([](auto& o) { o.audioChannels = 6; }), "d.mp4", 4, false, 6, 0},
        {"turned a quarter", shape([](auto& o) { o.rotationDegrees = 90; }), "e.mp4", 4, false, 1, 90},
        {"variable frame rate", shape([](auto& o) { o.variableFrameRate = true; }), "f.mp4", -1, false, 1, 0},
        {"faststart", shape([](auto& o) { o.container = Container::Mp4Faststart; }), "g.mp4", 4, false, 1, 0},
        {"matroska", shape([](auto& o) { o.container = Container::Matroska; o.keyframeSeconds = 2; }), "h.mkv", 2, false, 1, 0},
        {"mpeg-ts", shape([](auto& o) { o.container = Container::MpegTs; }), "i.ts", 4, false, 1, 0},
        {"hls", shape([](auto& o) { o.container = Container::Hls; o.hlsSegmentSeconds = 1; }), "j.m3u8", 4, false, 1, 0},
    };
    testsupport::TempDir dir;
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / c.file;
        std::string error;
        ASSERT_TRUE(mediagen::writeTestMp4(path, c.options, &error)) << error;
        const auto probe = mediagen::probeMedia(path);
        ASSERT_TRUE(probe.opened);
        EXPECT_NEAR(probe.durationSeconds, c.options.durationSeconds, 0.2);
        EXPECT_EQ(probe.hasVideo, c.options.video);
        if (c.options.video) {
            // 100 frames over 4 s means the default frame rate gives 25 per second in every video
            // shape, the variable-rate one included.
            EXPECT_EQ(probe.decodedVideoFrames, 100);
            if (c.keyframes >= 0) {
                // With defaults, a 4 s clip has 4 keyframes; a keyframeSeconds of 2 halves that to
                // 2.
                EXPECT_EQ(probe.keyframes, c.keyframes);
            }
            EXPECT_EQ(probe.reorderedFrames, c.reordered);
            EXPECT_EQ(probe.rotationDegrees, c.rotation);
        }
        EXPECT_EQ(probe.audioChannels, c.channels);
    }
    // Segments sit beside the playlist; only the last one may be shorter than asked.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "j0.ts"));
    // 4 s cut into 1 s segments gives j0.ts through j3.ts.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "j3.ts"));
    // The faststart file has its index before the media, the plain one after it.
    auto indexFirst = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // find returns npos, larger than any position, when a box name is absent, so a file
        // without "moov" counts as not index-first.
        return bytes.find("moov") < bytes.find("mdat");
    };
    EXPECT_TRUE(indexFirst(dir.path() / "g.mp4"));
    EXPECT_FALSE(indexFirst(dir.path() / "b.mp4"));
}

}  // namespace
