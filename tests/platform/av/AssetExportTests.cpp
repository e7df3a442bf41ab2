/*
 * Tests the media layer on generated clips: reading an asset's tracks, duration and title
 * metadata, taking pictures at chosen times, and exporting through sessions. The export tests
 * cover a whole asset or a stretch of it, a composition built from two sources, the compatible
 * file types, and requests that must end Failed or Cancelled. runExport starts an export and waits
 * for its completion handler. The tests then probe the written file for its streams, duration and
 * decoded frame count, or check that no file was written.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "platform/av/AssetExportSession.h"
#include "platform/av/AssetImageGenerator.h"
#include "platform/av/FileType.h"
#include "platform/av/URLAsset.h"
#include "tests/platform/av/TestClips.h"
#include "tests/platform/av/TitledClip.h"
#include "tools/mediagen/MediaProbe.h"

using av::AssetExportSession;
using av::AssetExportSessionStatus;
using av::Time;
using av::TimeRange;
using avtest::Clips;

namespace {

std::shared_ptr<av::Asset> assetAt(const std::filesystem::path& path) {
    // Wraps a file path in a file URL. A path that does not exist still gives an asset, with no
    // tracks.
    return av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(path.string()));
}

// Runs the export and waits, bounded, for its handler; answers the status the handler saw.
AssetExportSessionStatus runExport(AssetExportSession& session) {
    std::promise<AssetExportSessionStatus> ended;
    // The handler reads the status at completion and passes it through the promise.
    session.exportAsynchronouslyWithCompletionHandler([&] { ended.set_value(session.status()); });
    auto future = ended.get_future();
    // After 30 s without the handler, Unknown is returned. No case expects Unknown, so a hung
    // export fails the test.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return AssetExportSessionStatus::Unknown;
    return future.get();
}

}  // namespace

TEST(Asset, readsItsTracksAndDurationFromTheMedia) {
    const auto asset = assetAt(Clips::shared().threeSeconds());

    EXPECT_NEAR(asset->duration().seconds(), 3.0, 0.1);
    ASSERT_EQ(asset->tracksWithMediaType(av::kMediaTypeVideo).size(), 1u);
    ASSERT_EQ(asset->tracksWithMediaType(av::kMediaTypeAudio).size(), 1u);
    EXPECT_NEAR(asset->tracksWithMediaType(av::kMediaTypeVideo)[0].timeRange.duration.seconds(), 3.0, 0.1);
    EXPECT_TRUE(asset->commonMetadata().empty());

    // A missing file gives an invalid duration and no tracks rather than a null asset.
    const auto missing = assetAt(Clips::shared().dir() / "missing.mp4");
    EXPECT_FALSE(missing->duration().isValid());
    EXPECT_TRUE(missing->tracks().empty());
}

TEST(Asset, titleEntriesCarryTheirLanguage) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> written;
        std::vector<std::pair<std::string, std::string>> read;  // language ("" for none), text
    };
    // Artist entries never reach the common metadata. A title written both plain and with the eng
    // suffix comes back as a single entry carrying eng, and a file without a title yields nothing.
    const Case cases[] = {
        {"plain.mov", {{"title", "Plain"}, {"artist", "x"}}, {{"", "Plain"}}},
        {"english.mov", {{"title", "Clip"}, {"title-eng", "Clip"}}, {{"eng", "Clip"}}},
        {"untitled.mov", {{"artist", "x"}}, {}},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(avtest::writeWithMetadata(Clips::shared().oneSecond(), dir.path() / c.name, c.written));

        std::vector<std::pair<std::string, std::string>> read;
        for (const auto& item : assetAt(dir.path() / c.name)->commonMetadata()) {
            EXPECT_EQ(item.key, "title");
            read.emplace_back(item.language.value_or(""), item.stringValue);
        }
        EXPECT_EQ(read, c.read);
    }
}

TEST(AssetImageGenerator, picturesAtChosenTimes) {
    const auto generator = av::AssetImageGenerator::assetImageGeneratorWithAsset(assetAt(Clips::shared().threeSeconds()));
    struct Case {
        double requested_s;
        double actual_s;  // the picture on screen then, at 25 pictures a second
    };
    // At 25 pictures a second, frames start every 0.04 s. 1.5 lands inside the frame at 1.48, and
    // 10.0, past the end, gives the last frame at 2.96.
    for (const Case c : {Case{0.0, 0.0}, Case{1.5, 1.48}, Case{2.0, 2.0}, Case{10.0, 2.96}}) {
        SCOPED_TRACE(c.requested_s);
        Time actual;
        std::optional<ns::Error> error;
        const auto picture = generator->copyCGImageAtTime(Time::makeWithSeconds(c.requested_s, 600), &actual, &error);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(error.has_value());
        EXPECT_NEAR(actual.seconds(), c.actual_s, 0.001);
        EXPECT_EQ(picture->width, 320);
        EXPECT_EQ(picture->height, 180);
    }
    std::optional<ns::Error> error;
    const auto none = av::AssetImageGenerator::assetImageGeneratorWithAsset(assetAt(Clips::shared().dir() / "missing.mp4"))
                          ->copyCGImageAtTime(Time::zero(), nullptr, &error);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(error.has_value());
}

TEST(AssetExportSession, writesTheWholeAssetOrAStretchOfItIntoTheChosenType) {
    struct Case {
        const char* name;
        const char* fileType;
        std::optional<TimeRange> range;
        double expected_s;
    };
    // The range is a start and an end in seconds, clipped to the asset: 1 to 2 gives 1 s, and 2 to
    // 9 on a 3 s clip gives 2 to 3. Frames are seconds times 25, rounded: 75 for the whole clip
    // and 25 for a one-second stretch.
    const Case cases[] = {
        {"whole.mov", av::kFileTypeQuickTimeMovie, std::nullopt, 3.0},
        {"middle.mp4", av::kFileTypeMPEG4, TimeRange::fromSeconds(1, 2), 1.0},
        {"tail.mov", av::kFileTypeQuickTimeMovie, TimeRange::fromSeconds(2, 9), 1.0},
    };
    testsupport::TempDir out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = AssetExportSession::exportSessionWithAsset(assetAt(Clips::shared().threeSeconds()),
                                                                  av::kAssetExportPresetPassthrough);
        ASSERT_NE(session, nullptr);
        session->setOutputURL(ns::URL::fileURLWithPath((out.path() / c.name).string()));
        session->setOutputFileType(c.fileType);
        if (c.range) session->setTimeRange(*c.range);

        EXPECT_EQ(runExport(*session), AssetExportSessionStatus::Completed);
        EXPECT_EQ(session->progress(), 1.0f);
        EXPECT_FALSE(session->error().has_value());
        const auto probe = mediagen::probeMedia(out.path() / c.name);
        EXPECT_TRUE(probe.hasVideo && probe.hasAudio);
        EXPECT_NEAR(probe.durationSeconds, c.expected_s, 0.1);
        EXPECT_EQ(probe.decodedVideoFrames, static_cast<int>(c.expected_s * 25 + 0.5));
    }
}

TEST(AssetExportSession, compositionOfTwoSourcesRunsSideBySideFromZero) {
    auto composition = av::MutableComposition::composition();
    const auto first = assetAt(Clips::shared().oneSecond());
    const auto second = assetAt(Clips::shared().threeSeconds());
    auto video = composition->addMutableTrackWithMediaType(av::kMediaTypeVideo, 0);
    auto audio = composition->addMutableTrackWithMediaType(av::kMediaTypeAudio, 0);
    EXPECT_EQ(video->trackID(), 1);
    EXPECT_EQ(audio->trackID(), 2);
    // Video takes the first clip's 0 to 1 and audio the second clip's 1 to 3, both placed at time
    // zero.
    ASSERT_TRUE(video->insertTimeRange(TimeRange::fromSeconds(0, 1), first->tracksWithMediaType(av::kMediaTypeVideo)[0],
                                       Time::zero(), nullptr));
    ASSERT_TRUE(audio->insertTimeRange(TimeRange::fromSeconds(1, 3), second->tracksWithMediaType(av::kMediaTypeAudio)[0],
                                       Time::zero(), nullptr));
    std::optional<ns::Error> error;
    // A video track cannot go into an audio track. The insert fails, sets the error and leaves the
    // composition as it was.
    EXPECT_FALSE(audio->insertTimeRange(TimeRange::fromSeconds(0, 1), first->tracksWithMediaType(av::kMediaTypeVideo)[0],
                                        Time::zero(), &error));
    EXPECT_TRUE(error.has_value());
    // The composition lasts as long as its longest track: 2 s of audio.
    EXPECT_EQ(composition->duration(), Time::make(2, 1));

    testsupport::TempDir out;
    const auto path = out.path() / "merged.mp4";  // the type decides the container, not the name
    auto session = AssetExportSession::exportSessionWithComposition(composition, av::kAssetExportPresetHighestQuality);
    session->setOutputURL(ns::URL::fileURLWithPath(path.string()));
    session->setOutputFileType(av::kFileTypeQuickTimeMovie);
    session->setTimeRange(TimeRange::fromSeconds(0, 1));

    ASSERT_EQ(runExport(*session), AssetExportSessionStatus::Completed);
    const auto probe = mediagen::probeMedia(path);
    EXPECT_TRUE(probe.hasVideo && probe.hasAudio);
    EXPECT_NEAR(probe.durationSeconds, 1.0, 0.1);
    std::ifstream file(path, std::ios::binary);
    std::string head(12, '\0');
    file.read(head.data(), 12);
    // Bytes 4 to 11 open the file's ftyp box. The qt brand shows a QuickTime container even though
    // the name ends in .mp4.
    EXPECT_EQ(head.substr(4, 8), std::string("ftypqt  ", 8));
}

TEST(AssetExportSession, compatibleTypesFollowTheStreams) {
    auto session = AssetExportSession::exportSessionWithAsset(assetAt(Clips::shared().oneSecond()),
                                                              av::kAssetExportPresetPassthrough);
    std::promise<std::vector<std::string>> answer;
    session->determineCompatibleFileTypesWithCompletionHandler([&](std::vector<std::string> types) { answer.set_value(types); });
    auto future = answer.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto types = future.get();

    auto has = [&](const char* t) { return std::find(types.begin(), types.end(), t) != types.end(); };
    EXPECT_TRUE(has(av::kFileTypeQuickTimeMovie));
    EXPECT_TRUE(has(av::kFileTypeMPEG4));
    // The clip has video as well as sound, so sound-only types are left out.
    EXPECT_FALSE(has(av::kFileTypeWAVE));
    EXPECT_FALSE(has(av::kFileTypeMPEGLayer3));
    EXPECT_EQ(av::preferredFilenameExtension(av::kFileTypeQuickTimeMovie), "mov");
    EXPECT_EQ(av::preferredFilenameExtension("public.nothing"), std::nullopt);
}

TEST(AssetExportSession, unusableRequestsEndFailedOrCancelledAndLeaveNoHalfFile) {
    testsupport::TempDir out;
    // An existing file at the output path must make the export fail and keep this content.
    std::ofstream(out.path() / "taken.mov") << "keep me";
    struct Case {
        const char* name;
        const char* fileType;
        bool cancel;
        AssetExportSessionStatus expected;
    };
    const Case cases[] = {
        {"taken.mov", av::kFileTypeQuickTimeMovie, false, AssetExportSessionStatus::Failed},
        {"unknown.xyz", "public.nothing", false, AssetExportSessionStatus::Failed},
        {"sound.wav", av::kFileTypeWAVE, false, AssetExportSessionStatus::Failed},
        {"cancelled.mov", av::kFileTypeQuickTimeMovie, true, AssetExportSessionStatus::Cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto session = AssetExportSession::exportSessionWithAsset(assetAt(Clips::shared().threeSeconds()),
                                                                  av::kAssetExportPresetPassthrough);
        session->setOutputURL(ns::URL::fileURLWithPath((out.path() / c.name).string()));
        session->setOutputFileType(c.fileType);
        // Cancelling before the export starts must end it Cancelled, with an error and no output
        // file.
        if (c.cancel) session->cancelExport();

        EXPECT_EQ(runExport(*session), c.expected);
        EXPECT_TRUE(session->error().has_value());
    }
    std::ifstream kept(out.path() / "taken.mov");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    EXPECT_FALSE(std::filesystem::exists(out.path() / "sound.wav"));
    EXPECT_FALSE(std::filesystem::exists(out.path() / "cancelled.mov"));
    // An unknown preset gives no session at all.
    EXPECT_EQ(AssetExportSession::exportSessionWithAsset(assetAt(Clips::shared().oneSecond()), "NoSuchPreset"), nullptr);
}
