/*
 * Tests for QXUtility::mergeAVAssetWithSrc1, which writes one movie from a video piece and an
 * audio piece, each a QXMergeAssetCell holding a source URL, a media type and a start/end range in
 * seconds. The fixture's merge helper starts the merge with ExportReports' progress, success and
 * failure callbacks, then runs the virtual main loop until a final report arrives. Each test
 * checks the list of reports and then probes the output with mediagen. The cases cover the length
 * of the output, its QuickTime brand, cutting between keyframes, start offsets matching a plain
 * export, failures before the destination is touched, cut-off sources and override.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QXUtility/QXUtility+Merge.h"
#include "platform/av/AssetTrack.h"
#include "platform/av/ExportPreset.h"
#include "tests/QXUtility/ExportReports.h"
#include "tests/QXUtility/TaggedMedia.h"
#include "tests/platform/av/ExportClips.h"
#include "tests/platform/av/TestClips.h"
#include "tests/support/TestSupport.h"
#include "tools/mediagen/MediaProbe.h"
#include "tools/mediagen/TestMp4.h"

namespace {

namespace fs = std::filesystem;
using avtest::Clips;
using exporttest::ExportReports;
using exporttest::Report;
using QXUtility::QXMergeAssetCell;

using testsupport::fileURL;

// Reads the 4-byte major brand that ISO base media files carry at bytes 8 to 11, inside the
// leading ftyp box. A file shorter than 12 bytes leaves NUL bytes in the result and does not
// throw.
std::string fileTypeBrand(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string head(12, '\0');
    file.read(head.data(), 12);
    return head.substr(8, 4);
}

class Merge : public ::testing::Test {
protected:
    // override and preset go to the merge unchanged. The empty braces pass an empty value for the
    // parameter that follows override.
    void merge(const std::shared_ptr<QXMergeAssetCell>& a, const std::shared_ptr<QXMergeAssetCell>& b,
               const fs::path& dst, bool override = false, const std::optional<std::string>& preset = std::nullopt) {
        QXUtility::mergeAVAssetWithSrc1(a, b, dst.string(), preset, override, {}, reports.progress(),
                                        reports.success(), reports.failure());
        // The 30-second limit is virtual main-loop time, given in nanoseconds. The helper fails if
        // no success or failure report has come by then.
        ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, 30 * ns::kNanosPerSecond));
        // After the final report the loop runs one more virtual second, so any report posted late
        // also lands before the tests count the reports.
        main.advance(ns::kNanosPerSecond);
    }

    testsupport::TempDir out;
    testsupport::VirtualMainLoop main;
    ExportReports reports;
};

TEST_F(Merge, twoPiecesRunSideBySideForTheShorterOnesLengthInAQuickTimeMovie) {
    mediagen::TestMp4Options options;
    options.durationSeconds = 7;
    options.width = 160;
    options.height = 90;
    // The 7-second clip becomes the sound source in the third case, so that the video source (12
    // s) and the sound source differ in length.
    ASSERT_TRUE(mediagen::writeTestMp4(out.path() / "seven.mp4", options));
    struct Case {
        const char* name;
        std::shared_ptr<QXMergeAssetCell> first;
        std::shared_ptr<QXMergeAssetCell> second;
        double expected_s;
    };
    // Each expected length is the shorter of the two ranges. The first case gives 1 s against 2 s,
    // so 1.0. The second gives 3 s against 2 s, so 2.0. In the third, both ranges are cut to their
    // sources, 12 s and 7 s, so 7.0.
    const Case cases[] = {
        {"first shorter", QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().oneSecond()), av::kMediaTypeVideo, {0, 1}),
         QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeAudio, {1, 3}), 1.0},
        {"second shorter", QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeVideo, {0, 3}),
         QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeAudio, {0.5, 2.5}), 2.0},
        // 0-20 s of a 12 s video with 0-20 s of a 7 s sound: each piece is as long as its source lets it be.
        {"ranges past the sources' ends",
         QXMergeAssetCell::initWithUrl(fileURL(avtest::ExportClips::shared().sparse()), av::kMediaTypeVideo, {0, 20}),
         QXMergeAssetCell::initWithUrl(fileURL(out.path() / "seven.mp4"), av::kMediaTypeAudio, {0, 20}), 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture and its report list are shared across cases, so each case clears the reports
        // first.
        reports.reports.clear();
        // The destination's extension does not change what is written.
        const fs::path dst = out.path() / (std::string(c.name) + ".mp4");
        merge(c.first, c.second, dst);

        ASSERT_EQ(reports.reports.back().kind, Report::Success);
        EXPECT_EQ(reports.reports.back().path, dst.string());
        // The report just before the success report is the last progress report, and its fraction
        // must be exactly 1.0.
        const auto& final = reports.reports[reports.reports.size() - 2];
        EXPECT_EQ(final.fraction, 1.0f);
        for (const auto& r : reports.reports) {
            if (r.kind == Report::Progress) {
                EXPECT_EQ(r.fileName, dst.filename().string());
            }
        }
        // A "qt  " brand means a QuickTime movie, even though the destination is named .mp4.
        EXPECT_EQ(fileTypeBrand(dst), "qt  ");
        const auto probe = mediagen::probeMedia(dst);
        EXPECT_TRUE(probe.hasVideo && probe.hasAudio);
        // The total, video and audio durations must each be within 0.1 s of the shorter piece.
        EXPECT_NEAR(probe.durationSeconds, c.expected_s, 0.1);
        EXPECT_NEAR(probe.videoDurationSeconds, c.expected_s, 0.1);
        EXPECT_NEAR(probe.audioDurationSeconds, c.expected_s, 0.1);
    }
}

TEST_F(Merge, theShorterPieceSetsTheLengthExactlyAlsoWhenItStartsBetweenKeyframes) {
    // Pictures from 2.5 s of a clip with a keyframe every 2 s, for 9 s; sound of 10 s.
    auto& clips = avtest::ExportClips::shared();
    // Cutting at 2.5 s falls between the keyframes at 2 s and 4 s. The range 2.5 to 11.5 gives 9
    // s, and the sound range 1 to 11 gives 10 s, so both tracks must come out at 9 s.
    const auto pictures = QXMergeAssetCell::initWithUrl(fileURL(clips.sparse()), av::kMediaTypeVideo, {2.5, 11.5});
    const auto sound = QXMergeAssetCell::initWithUrl(fileURL(clips.sparseMatroska()), av::kMediaTypeAudio, {1, 11});
    // Runs once with no preset (named "default") and once with passthrough. Both must keep h264,
    // start both tracks at 0 and stay within one frame of 9 s.
    for (const auto& preset : {std::optional<std::string>(), std::optional<std::string>(av::kAssetExportPresetPassthrough)}) {
        SCOPED_TRACE(preset.value_or("default"));
        reports.reports.clear();
        const fs::path dst = out.path() / (preset.value_or("default") + ".mov");
        merge(pictures, sound, dst, false, preset);

        ASSERT_EQ(reports.reports.back().kind, Report::Success);
        const auto probe = mediagen::probeMedia(dst);
        EXPECT_EQ(probe.videoCodec, "h264");
        EXPECT_NEAR(probe.videoStartSeconds, 0, 0.001);
        EXPECT_NEAR(probe.audioStartSeconds, 0, 0.001);
        EXPECT_NEAR(probe.videoDurationSeconds, 9, avtest::ExportClips::kFrame_s);
        EXPECT_NEAR(probe.audioDurationSeconds, 9, avtest::ExportClips::kFrame_s);
    }
}

// Where a source's pictures start after its sound (HLS, MPEG-TS, Matroska), a merge keeps that
// offset as an export of the same stretch does, so picture and sound stay in step.
TEST_F(Merge, picturesThatStartAfterTheSoundKeepTheirOffsetAsInAnExport) {
    auto& clips = avtest::ExportClips::shared();
    struct Case {
        fs::path source;
        std::optional<std::string> preset;
    };
    // Passthrough is tried on HLS, MPEG-TS and Matroska sources, and the default preset on HLS.
    const Case cases[] = {
        {clips.sparseHls(), av::kAssetExportPresetPassthrough},
        {clips.sparseTs(), av::kAssetExportPresetPassthrough},
        {clips.sparseMatroska(), av::kAssetExportPresetPassthrough},
        {clips.sparseHls(), std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string name = c.source.filename().string() + "-" + c.preset.value_or("default");
        SCOPED_TRACE(name);
        const fs::path exportDir = out.path() / name;
        fs::create_directories(exportDir);
        reports.reports.clear();
        // The reference export saves the same 0 to 4 s stretch into its own directory. Its file is
        // read back below as sparse.mov.
        QXUtility::saveAVAsset(fileURL(c.source), exportDir.string(), c.preset, {0, 4}, false, {}, reports.progress(),
                               reports.success(), reports.failure());
        ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, 30 * ns::kNanosPerSecond));
        ASSERT_EQ(reports.reports.back().kind, Report::Success);
        // Clears the export's reports so that the merge's success is checked on its own.
        reports.reports.clear();
        const fs::path merged = out.path() / (name + ".mov");
        merge(QXMergeAssetCell::initWithUrl(fileURL(c.source), av::kMediaTypeVideo, {0, 4}),
              QXMergeAssetCell::initWithUrl(fileURL(c.source), av::kMediaTypeAudio, {0, 4}), merged, false, c.preset);
        ASSERT_EQ(reports.reports.back().kind, Report::Success);

        const auto exported = mediagen::probeMedia(exportDir / "sparse.mov");
        const auto probe = mediagen::probeMedia(merged);
        // Requires a real picture offset in the export, so that the merge is not simply matched
        // against zero.
        EXPECT_GT(exported.videoStartSeconds, 0.01);
        // The merge's video and audio start times must each be within 1 ms of the export's.
        EXPECT_NEAR(probe.videoStartSeconds, exported.videoStartSeconds, 0.001);
        EXPECT_NEAR(probe.audioStartSeconds, exported.audioStartSeconds, 0.001);
    }
}

TEST_F(Merge, aPieceThatCannotBePlacedOrAnUnknownPresetFailsTheMergeBeforeTheDestinationIsTouched) {
    // A second temporary directory holds the broken sources, apart from the destination directory.
    testsupport::TempDir dir;
    // Makes silent.mp4 from the 3-second clip. Used as the sound piece, it must fail with "The
    // source has no track".
    ASSERT_TRUE(exporttest::remuxClip(Clips::shared().threeSeconds(), dir.path() / "silent.mp4", {}, true, false));
    // Leaves a zero-byte file. The next line writes a file of plain text.
    std::ofstream(dir.path() / "empty.mp4").flush();
    std::ofstream(dir.path() / "noise.mp4") << "no media in here";
    const auto pictures = QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeVideo, {0, 2});
    struct Case {
        fs::path source;
        ui::Size range;
        const char* says;
        std::optional<std::string> preset = std::nullopt;
    };
    // Each failure is caused by the sound piece, while the video piece stays valid. The last case
    // uses a good source with a preset name the merge does not know.
    const Case cases[] = {
        {dir.path() / "missing.mp4", {0, 2}, "The source could not be read"},
        {dir.path() / "empty.mp4", {0, 2}, "The source could not be read"},
        {dir.path() / "noise.mp4", {0, 2}, "The source could not be read"},
        {dir.path() / "silent.mp4", {0, 2}, "The source has no track"},
        {Clips::shared().threeSeconds(), {5, 7}, "The range lies outside"},
        {Clips::shared().threeSeconds(), {0, 2}, "The export preset \"NoSuchPreset\" is not known.", "NoSuchPreset"},
    };
    const fs::path dst = out.path() / "merged.mov";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.string() + " " + c.preset.value_or(""));
        reports.reports.clear();
        // The destination is refilled with 3 bytes before each case. With override on, a size of 3
        // afterwards shows the merge failed before writing anything.
        std::ofstream(dst) << "old";
        const auto sound = QXMergeAssetCell::initWithUrl(fileURL(c.source), av::kMediaTypeAudio, c.range);
        merge(pictures, sound, dst, true, c.preset);

        ASSERT_EQ(reports.reports.size(), 1u);
        EXPECT_EQ(reports.reports[0].kind, Report::Failure);
        EXPECT_EQ(reports.reports[0].path, dst.string());
        ASSERT_TRUE(reports.reports[0].error.has_value());
        // rfind with position 0 returns 0 only when the description begins with the expected text,
        // so this is a prefix match. On a mismatch, the full description is printed.
        EXPECT_EQ(reports.reports[0].error->localizedDescription.value_or("").rfind(c.says, 0), 0u)
            << reports.reports[0].error->localizedDescription.value_or("");
        EXPECT_EQ(fs::file_size(dst), 3u);
    }
}

// A source cut off (an interrupted download) fails the merge where its data stops short of what
// the source states, and no file is left at the destination.
TEST_F(Merge, aSourceCutOffFailsTheMergeAndLeavesNoFile) {
    auto& clips = avtest::ExportClips::shared();
    // Each cut-off source is tried once as the video piece and once as the audio piece. Its
    // partner comes from the complete sparse clip with the other media type.
    for (const auto& source : {clips.truncatedMatroska(), clips.truncatedTs()}) {
        for (const char* type : {av::kMediaTypeVideo, av::kMediaTypeAudio}) {
            SCOPED_TRACE(source.filename().string() + " " + type);
            reports.reports.clear();
            const fs::path dst = out.path() / "merged.mov";
            const bool video = std::string(type) == av::kMediaTypeVideo;
            const auto cut = QXMergeAssetCell::initWithUrl(fileURL(source), type, {0, 12});
            const auto whole = QXMergeAssetCell::initWithUrl(fileURL(clips.sparse()), video ? av::kMediaTypeAudio : av::kMediaTypeVideo,
                                                             {0, 12});
            merge(cut, whole, dst, false, av::kAssetExportPresetPassthrough);

            ASSERT_EQ(reports.reports.back().kind, Report::Failure);
            EXPECT_EQ(reports.reports.back().path, dst.string());
            ASSERT_TRUE(reports.reports.back().error.has_value());
            EXPECT_EQ(reports.reports.back().error->localizedDescription, "The source ended before the end of its media.");
            // The output directory must be empty afterwards, so neither a partial movie nor any
            // other file is left there.
            EXPECT_TRUE(fs::is_empty(out.path()));
        }
    }
}

TEST_F(Merge, anExistingDestinationStaysWithoutOverride) {
    const fs::path dst = out.path() / "merged.mov";
    std::ofstream(dst) << "old";
    const auto cell = QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().oneSecond()), av::kMediaTypeVideo, {0, 1});
    // The same cell is passed as both pieces. The test only needs the existing destination to stop
    // the merge, with failure code -1041 and the 3-byte file unchanged.
    merge(cell, cell, dst);

    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].kind, Report::Failure);
    EXPECT_EQ(reports.reports[0].path, dst.string());
    EXPECT_EQ(reports.reports[0].error->code, -1041);
    EXPECT_EQ(fs::file_size(dst), 3u);

    reports.reports.clear();
    // A null second piece fails with a single report, even with override on, and the old file is
    // still there.
    merge(cell, nullptr, dst, true);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].kind, Report::Failure);
    EXPECT_TRUE(fs::exists(dst));
}

}  // namespace
