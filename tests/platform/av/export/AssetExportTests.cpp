/*
 * Tests Asset, AssetImageGenerator and AssetExportSession end to end against real clips: the small
 * Clips, the ExportClips made for cuts, and broken files made in place. Most tests build a session
 * with exportTo, which sets the output, the type and the stretch, then waits through runExport for
 * the completion handler. They read the written file back with probeMedia and, for cuts, with
 * decoded pictures. expectShownExactly checks timing and picture counts, and
 * expectFirstPictureIsTheOneAt checks that a cut opens on the right picture. Shared clips are made
 * once for the program, and each test writes into its own temporary directory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>

#include "platform/av/AssetExportSession.h"
#include "platform/av/AssetImageGenerator.h"
#include "platform/av/FileType.h"
#include "platform/av/URLAsset.h"
#include "tests/platform/av/ExportClips.h"
#include "tests/platform/av/TestClips.h"
#include "tests/platform/av/TitledClip.h"
#include "tests/platform/av/export/DecodedPictures.h"
#include "tests/support/LoopbackMediaServer.h"
#include "tools/mediagen/MediaProbe.h"

using av::AssetExportSession;
using av::AssetExportSessionStatus;
using av::Time;
using av::TimeRange;
using avtest::Clips;
using avtest::ExportClips;
namespace fs = std::filesystem;

namespace {

// Makes no check of its own: a path with no file still gives an asset, one with an invalid
// duration and no tracks.
std::shared_ptr<av::Asset> assetAt(const std::filesystem::path& path) {
    return av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(path.string()));
}

// Runs the export and waits, bounded, for its handler; answers the status the handler saw.
AssetExportSessionStatus runExport(AssetExportSession& session) {
    std::promise<AssetExportSessionStatus> ended;
    // The handler reads the status itself, so the answer is the status the session had when it
    // ended.
    session.exportAsynchronouslyWithCompletionHandler([&] { ended.set_value(session.status()); });
    auto future = ended.get_future();
    // A handler that does not come within 30 s gives Unknown, which no test accepts, so the test
    // fails instead of blocking.
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return AssetExportSessionStatus::Unknown;
    return future.get();
}

struct Exported {
    AssetExportSessionStatus status;
    std::optional<ns::Error> error;
};

Exported exportTo(const fs::path& source, const char* preset, std::optional<TimeRange> range, const fs::path& out,
                  const char* fileType = av::kFileTypeQuickTimeMovie) {
    auto session = AssetExportSession::exportSessionWithAsset(assetAt(source), preset);
    // An unknown preset gives no session; that shows up as Unknown with no error.
    if (!session) return {AssetExportSessionStatus::Unknown, std::nullopt};
    session->setOutputURL(ns::URL::fileURLWithPath(out.string()));
    session->setOutputFileType(fileType);
    if (range) session->setTimeRange(*range);
    const auto status = runExport(*session);
    return {status, session->error()};
}

// Picture and sound of the export both start at zero and last as long as asked, within a frame,
// and every picture shown in the stretch is there: for a stretch that starts with a picture, as
// many as start within it (the last one may be cut short by the end).
void expectShownExactly(const mediagen::MediaProbe& probe, double length_s, bool video = true,
                        std::optional<int> pictures = std::nullopt) {
    const double frame = ExportClips::kFrame_s;
    EXPECT_NEAR(probe.audioStartSeconds, 0, 0.001);
    EXPECT_NEAR(probe.audioDurationSeconds, length_s, frame);
    if (!video) return;
    EXPECT_NEAR(probe.videoStartSeconds, 0, 0.001);
    EXPECT_NEAR(probe.videoDurationSeconds, length_s, frame);
    // Without an explicit count, the pictures are the length over 1/25 s, rounded up: 7.2 s gives
    // exactly 180 and 1 s gives 25. The 1e-6 keeps a quotient like 180.0000001 from becoming 181.
    EXPECT_EQ(probe.decodedVideoFrames, pictures.value_or(static_cast<int>(std::ceil(length_s / frame - 1e-6))));
}

// The export's first picture is the source's picture on screen at the start: closer to it than
// to the pictures before and after.
void expectFirstPictureIsTheOneAt(const fs::path& source, double start_s, const fs::path& exported, bool exact) {
    const auto from = avtest::decodePictures(source);
    const auto to = avtest::decodePictures(exported);
    ASSERT_FALSE(to.empty());
    const avtest::Picture* at = avtest::shownAt(from, start_s);
    ASSERT_NE(at, nullptr);
    const double same = avtest::difference(to.front(), *at);
    // Passthrough copies pictures, so the match must be exact; a re-encoded picture only has to be
    // nearer to it than to its neighbours.
    if (exact) {
        EXPECT_EQ(same, 0);
    }
    for (const double other : {at->at_s - ExportClips::kFrame_s, at->at_s + ExportClips::kFrame_s}) {
        // At the ends of the clip, the neighbour found may be the same picture or none, and it is
        // then skipped.
        if (const avtest::Picture* neighbour = avtest::shownAt(from, other); neighbour && neighbour != at) {
            EXPECT_LT(same, avtest::difference(to.front(), *neighbour)) << "neighbour at " << neighbour->at_s;
        }
    }
}

}  // namespace

TEST(Asset, readsItsTracksAndDurationFromTheMedia) {
    const auto asset = assetAt(Clips::shared().threeSeconds());

    EXPECT_NEAR(asset->duration().seconds(), 3.0, 0.1);
    ASSERT_EQ(asset->tracksWithMediaType(av::kMediaTypeVideo).size(), 1u);
    ASSERT_EQ(asset->tracksWithMediaType(av::kMediaTypeAudio).size(), 1u);
    EXPECT_NEAR(asset->tracksWithMediaType(av::kMediaTypeVideo)[0].timeRange.duration.seconds(), 3.0, 0.1);
    // The generated clip carries no common metadata.
    EXPECT_TRUE(asset->commonMetadata().empty());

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
            // Artist is written in two cases but never read back: every common entry must be a
            // title.
            EXPECT_EQ(item.key, "title");
            // Writing both title and title-eng reads back as one entry with language eng; a plain
            // title alone has no language.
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
    // At 25 pictures a second, 1.5 s falls inside the picture that starts at 1.48 s (37 x 0.04).
    // 10 s is past the 3 s end and gives the last picture, at 2.96 s (74 x 0.04).
    for (const Case c : {Case{0.0, 0.0}, Case{1.5, 1.48}, Case{2.0, 2.0}, Case{10.0, 2.96}}) {
        SCOPED_TRACE(c.requested_s);
        Time actual;
        std::optional<ns::Error> error;
        // Timescale 600 holds each of these times exactly.
        const auto picture = generator->copyCGImageAtTime(Time::makeWithSeconds(c.requested_s, 600), &actual, &error);
        ASSERT_NE(picture, nullptr);
        EXPECT_FALSE(error.has_value());
        EXPECT_NEAR(actual.seconds(), c.actual_s, 0.001);
        EXPECT_EQ(picture->width, 320);
        EXPECT_EQ(picture->height, 180);
    }
    std::optional<ns::Error> error;
    // A null actual-time pointer is allowed; the missing file answers no picture and an error.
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
    // The 2 to 9 s range runs past the 3 s clip and is cut to its last second.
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
        // Progress ends exactly at 1 on completion.
        EXPECT_EQ(session->progress(), 1.0f);
        EXPECT_FALSE(session->error().has_value());
        const auto probe = mediagen::probeMedia(out.path() / c.name);
        EXPECT_TRUE(probe.hasVideo && probe.hasAudio);
        EXPECT_NEAR(probe.durationSeconds, c.expected_s, 0.1);
        // 25 pictures a second, rounded: 1 s gives 25 and 3 s gives 75.
        EXPECT_EQ(probe.decodedVideoFrames, static_cast<int>(c.expected_s * 25 + 0.5));
    }
}

TEST(AssetExportSession, compositionOfTwoSourcesRunsSideBySideFromZero) {
    auto composition = av::MutableComposition::composition();
    const auto first = assetAt(Clips::shared().oneSecond());
    const auto second = assetAt(Clips::shared().threeSeconds());
    auto video = composition->addMutableTrackWithMediaType(av::kMediaTypeVideo, 0);
    auto audio = composition->addMutableTrackWithMediaType(av::kMediaTypeAudio, 0);
    // When 0 is asked for, track IDs count from 1 in the order the tracks are added.
    EXPECT_EQ(video->trackID(), 1);
    EXPECT_EQ(audio->trackID(), 2);
    ASSERT_TRUE(video->insertTimeRange(TimeRange::fromSeconds(0, 1), first->tracksWithMediaType(av::kMediaTypeVideo)[0],
                                       Time::zero(), nullptr));
    // Seconds 1 to 3 of the second clip's sound, placed at 0.
    ASSERT_TRUE(audio->insertTimeRange(TimeRange::fromSeconds(1, 3), second->tracksWithMediaType(av::kMediaTypeAudio)[0],
                                       Time::zero(), nullptr));
    std::optional<ns::Error> error;
    // A video source cannot go into a sound track, so the call answers false with an error.
    EXPECT_FALSE(audio->insertTimeRange(TimeRange::fromSeconds(0, 1), first->tracksWithMediaType(av::kMediaTypeVideo)[0],
                                        Time::zero(), &error));
    EXPECT_TRUE(error.has_value());
    // The composition lasts as long as its longer track: 1 s of pictures and 2 s of sound give 2
    // s.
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
    // Bytes 4 to 11 of a QuickTime file are the box type ftyp followed by the major brand, qt and
    // two spaces.
    EXPECT_EQ(head.substr(4, 8), std::string("ftypqt  ", 8));
}

TEST(AssetExportSession, compatibleTypesFollowTheStreams) {
    auto session = AssetExportSession::exportSessionWithAsset(assetAt(Clips::shared().oneSecond()),
                                                              av::kAssetExportPresetPassthrough);
    std::promise<std::vector<std::string>> answer;
    session->determineCompatibleFileTypesWithCompletionHandler([&](std::vector<std::string> types) { answer.set_value(types); });
    auto future = answer.get_future();
    // Bounded like runExport, so a lost handler fails the test instead of blocking.
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const auto types = future.get();

    auto has = [&](const char* t) { return std::find(types.begin(), types.end(), t) != types.end(); };
    EXPECT_TRUE(has(av::kFileTypeQuickTimeMovie));
    EXPECT_TRUE(has(av::kFileTypeMPEG4));
    // A clip with pictures offers neither sound-only type under passthrough.
    EXPECT_FALSE(has(av::kFileTypeWAVE));
    EXPECT_FALSE(has(av::kFileTypeMPEGLayer3));
    EXPECT_EQ(av::preferredFilenameExtension(av::kFileTypeQuickTimeMovie), "mov");
    // A type that is not known has no extension.
    EXPECT_EQ(av::preferredFilenameExtension("public.nothing"), std::nullopt);
}

TEST(AssetExportSession, unusableRequestsEndFailedOrCancelledAndLeaveNoHalfFile) {
    testsupport::TempDir out;
    // A file already at the output path, which the export must neither replace nor remove.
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
        // Cancelled before it starts, so it must end Cancelled instead of running.
        if (c.cancel) session->cancelExport();

        EXPECT_EQ(runExport(*session), c.expected);
        // Every case, the cancelled one included, leaves an error.
        EXPECT_TRUE(session->error().has_value());
    }
    std::ifstream kept(out.path() / "taken.mov");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
    // Neither the refused WAVE export nor the cancelled one leaves a file behind.
    EXPECT_FALSE(std::filesystem::exists(out.path() / "sound.wav"));
    EXPECT_FALSE(std::filesystem::exists(out.path() / "cancelled.mov"));
    // An unknown preset name gives no session at all.
    EXPECT_EQ(AssetExportSession::exportSessionWithAsset(assetAt(Clips::shared().oneSecond()), "NoSuchPreset"), nullptr);
}

TEST(Asset, containersWithoutStreamLengthsGiveTracksTheContainersLength) {
    EXPECT_TRUE(assetAt(Clips::shared().dir() / "missing.mp4")->loadError().has_value());
    testsupport::TempDir out;
    for (const auto& source : {ExportClips::shared().sparseMatroska(), ExportClips::shared().sparseHls()}) {
        SCOPED_TRACE(source.filename().string());
        const auto asset = assetAt(source);
        EXPECT_FALSE(asset->loadError().has_value());
        ASSERT_EQ(asset->tracks().size(), 2u);
        for (const auto& track : asset->tracks()) {
            SCOPED_TRACE(track.mediaType);
            // Each track ends at the container's 12 s, within 50 ms.
            EXPECT_NEAR(track.timeRange.end().seconds(), ExportClips::kSeconds, 0.05);
        }

        auto session = AssetExportSession::exportSessionWithAsset(asset, av::kAssetExportPresetPassthrough);
        // sparse.mkv becomes sparsemkv.mov and sparse.m3u8 becomes sparsem3u8.mov, so the two
        // copies do not collide.
        const fs::path path = out.path() / (source.stem().string() + source.extension().string().substr(1) + ".mov");
        session->setOutputURL(ns::URL::fileURLWithPath(path.string()));
        session->setOutputFileType(av::kFileTypeQuickTimeMovie);
        ASSERT_EQ(runExport(*session), AssetExportSessionStatus::Completed);
        EXPECT_NEAR(mediagen::probeMedia(path).durationSeconds, ExportClips::kSeconds, 0.05);
    }
}

// The pictures of an HLS stream start after its sound, so its two tracks take different
// stretches of it; one reader still serves both, and every file of the stream is fetched once.
TEST(AssetExportSession, aSourceWhoseTracksStartApartIsOpenedAndReadOnce) {
    const fs::path playlist = ExportClips::shared().sparseHls();
    // Serves the playlist's directory over loopback and counts the requests it receives.
    testsupport::LoopbackMediaServer server(playlist.parent_path(), {});
    ASSERT_TRUE(server.isListening());
    const auto asset = av::URLAsset::URLAssetWithURL(*ns::URL::URLWithString(server.url(playlist.filename().string())));
    ASSERT_EQ(asset->tracks().size(), 2u);
    // The picture track starts later than the sound track.
    EXPECT_GT(asset->tracksWithMediaType(av::kMediaTypeVideo)[0].timeRange.start,
              asset->tracksWithMediaType(av::kMediaTypeAudio)[0].timeRange.start);

    testsupport::TempDir out;
    auto session = AssetExportSession::exportSessionWithAsset(asset, av::kAssetExportPresetPassthrough);
    session->setOutputURL(ns::URL::fileURLWithPath((out.path() / "stream.mov").string()));
    session->setOutputFileType(av::kFileTypeQuickTimeMovie);
    ASSERT_EQ(runExport(*session), AssetExportSessionStatus::Completed);

    std::ifstream lines(playlist);
    int files = 1;
    // One request for the playlist itself and one for each line that is neither empty nor a tag: a
    // playlist that lists six segments expects seven requests.
    for (std::string line; std::getline(lines, line);) files += !line.empty() && line[0] != '#';
    EXPECT_EQ(server.requests(), files);
    EXPECT_NEAR(mediagen::probeMedia(out.path() / "stream.mov").durationSeconds, ExportClips::kSeconds, 0.05);
}

TEST(AssetExportSession, passthroughShowsExactlyTheStretchWithPictureAndSoundInStep) {
    struct Case {
        const char* name;
        fs::path source;
        double start_s;
        double end_s;
        bool pictureCheck;  // the start is a picture's start, so every reader shows that picture first
    };
    auto& clips = ExportClips::shared();
    // At 0.04 s a picture, 2.52 s is the start of picture 63, while 2.5 s falls inside picture 62,
    // which starts at 2.48 s. So only the first of those two cases gets the picture check.
    const Case cases[] = {
        {"between keyframes", clips.sparse(), 2.52, 9.72, true},
        {"between pictures", clips.sparse(), 2.5, 9.7, false},
        {"from the start", clips.sparse(), 0, 4.52, true},
        {"to the end", clips.sparse(), 6.52, ExportClips::kSeconds, true},
        {"matroska", clips.sparseMatroska(), 2.543, 9.743, true},
        {"matroska to the end", clips.sparseMatroska(), 1.023, ExportClips::kSeconds, true},
    };
    testsupport::TempDir out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = out.path() / (std::string(c.name) + ".mov");
        const auto exported = exportTo(c.source, av::kAssetExportPresetPassthrough, TimeRange::fromSeconds(c.start_s, c.end_s), path);

        // The message after the assertion is built only when the assertion fails.
        ASSERT_EQ(exported.status, AssetExportSessionStatus::Completed) << exported.error->localizedDescription.value_or("");
        expectShownExactly(mediagen::probeMedia(path), c.end_s - c.start_s);
        if (c.pictureCheck) expectFirstPictureIsTheOneAt(c.source, c.start_s, path, true);
    }
}

TEST(AssetExportSession, reencodingCutsAtTheRequestedTimesEvenBetweenPictures) {
    testsupport::TempDir out;
    const fs::path path = out.path() / "cut.mov";
    const auto exported = exportTo(ExportClips::shared().sparse(), av::kAssetExportPresetHighestQuality,
                                   TimeRange::fromSeconds(2.5, 9.7), path);

    ASSERT_EQ(exported.status, AssetExportSessionStatus::Completed);
    const auto probe = mediagen::probeMedia(path);
    // 7.2 s for both tracks, to the millisecond. The 181 pictures are the one from 2.48 s, cut to
    // 0.02 s, plus the 180 that start from 2.52 s through 9.68 s.
    EXPECT_NEAR(probe.videoDurationSeconds, 7.2, 0.001);
    EXPECT_NEAR(probe.audioDurationSeconds, 7.2, 0.001);
    // The picture on screen at 2.5 s (from 2.48 s) opens the export, shown for what is left of it.
    expectShownExactly(probe, 7.2, true, 181);
    // Re-encoding changes pixel values, so the first picture only has to be nearest to the source
    // picture from 2.48 s.
    expectFirstPictureIsTheOneAt(ExportClips::shared().sparse(), 2.5, path, false);
}

TEST(AssetExportSession, everyPresetWritesWhatItsNameSays) {
    struct Case {
        const char* preset;
        const char* fileType;
        av::PictureSize size;  // none: no pictures
    };
    // The source is 320 x 180: only the low preset's box is smaller; no preset makes it larger.
    const Case cases[] = {
        {av::kAssetExportPresetPassthrough, av::kFileTypeQuickTimeMovie, {320, 180}},
        {av::kAssetExportPresetLowQuality, av::kFileTypeQuickTimeMovie, {224, 126}},
        {av::kAssetExportPresetMediumQuality, av::kFileTypeMPEG4, {320, 180}},
        {av::kAssetExportPresetHighestQuality, av::kFileTypeQuickTimeMovie, {320, 180}},
        {av::kAssetExportPreset640x480, av::kFileTypeQuickTimeMovie, {320, 180}},
        {av::kAssetExportPreset960x540, av::kFileTypeAppleM4V, {320, 180}},
        {av::kAssetExportPreset1280x720, av::kFileTypeQuickTimeMovie, {320, 180}},
        {av::kAssetExportPreset1920x1080, av::kFileTypeQuickTimeMovie, {320, 180}},
        {av::kAssetExportPresetAppleM4A, av::kFileTypeAppleM4A, {}},
    };
    testsupport::TempDir out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // Each file type here has an extension, so the answer is dereferenced unchecked.
        const fs::path path = out.path() / (std::string(c.preset) + "." + *av::preferredFilenameExtension(c.fileType));
        // The stretch from 0.52 s to 1.52 s is 1 s long and starts on a picture's start (13 x
        // 0.04).
        const auto exported = exportTo(Clips::shared().threeSeconds(), c.preset, TimeRange::fromSeconds(0.52, 1.52), path, c.fileType);

        ASSERT_EQ(exported.status, AssetExportSessionStatus::Completed);
        const auto probe = mediagen::probeMedia(path);
        // An empty size marks the sound-only case, which must write no pictures.
        const bool pictures = c.size.width > 0;
        EXPECT_EQ(probe.hasVideo, pictures);
        // Every preset, passthrough included, must end with AAC sound, and the pictures, where
        // kept, must be H.264.
        EXPECT_EQ(probe.audioCodec, "aac");
        if (pictures) {
            EXPECT_EQ(probe.videoCodec, "h264");
            EXPECT_EQ((av::PictureSize{probe.width, probe.height}), c.size);
        }
        // Sound is checked in every case, pictures only where they are kept.
        expectShownExactly(probe, 1.0, pictures);
    }
}

TEST(AssetExportSession, theTypesASessionCanWriteFollowItsPreset) {
    auto typesOf = [](const char* preset) {
        auto session = AssetExportSession::exportSessionWithAsset(assetAt(Clips::shared().oneSecond()), preset);
        std::promise<std::vector<std::string>> answer;
        session->determineCompatibleFileTypesWithCompletionHandler([&](std::vector<std::string> t) { answer.set_value(t); });
        // Waits without a bound, unlike the other tests.
        return answer.get_future().get();
    };
    // The sound-only preset offers exactly one type.
    EXPECT_EQ(typesOf(av::kAssetExportPresetAppleM4A), std::vector<std::string>{av::kFileTypeAppleM4A});
    const auto video = typesOf(av::kAssetExportPreset1280x720);
    for (const char* type : {av::kFileTypeQuickTimeMovie, av::kFileTypeMPEG4, av::kFileTypeAppleM4V}) {
        EXPECT_NE(std::find(video.begin(), video.end(), type), video.end()) << type;
    }
}

TEST(AssetExportSession, aTurnedClipKeepsItsTurnWhenCopiedAndIsTurnedUprightWhenReencoded) {
    testsupport::TempDir out;
    const fs::path source = ExportClips::shared().turned();
    const auto copied = out.path() / "copied.mov";
    const auto reencoded = out.path() / "reencoded.mov";
    ASSERT_EQ(exportTo(source, av::kAssetExportPresetPassthrough, std::nullopt, copied).status, AssetExportSessionStatus::Completed);
    ASSERT_EQ(exportTo(source, av::kAssetExportPresetHighestQuality, std::nullopt, reencoded).status,
              AssetExportSessionStatus::Completed);

    const auto copy = mediagen::probeMedia(copied);
    // The copy keeps the 160 x 90 pixels and the 90 degree tag.
    EXPECT_EQ(copy.rotationDegrees, 90);
    EXPECT_EQ((av::PictureSize{copy.width, copy.height}), (av::PictureSize{160, 90}));
    const auto upright = mediagen::probeMedia(reencoded);
    // Re-encoding writes the turn into the pixels, now 90 x 160, and drops the tag.
    EXPECT_EQ(upright.rotationDegrees, 0);
    EXPECT_EQ((av::PictureSize{upright.width, upright.height}), (av::PictureSize{90, 160}));
    const auto first = avtest::decodePictures(source).front();
    const auto turned = avtest::turnedClockwise(first);
    // Three clockwise turns make one counter-clockwise turn, which is the wrong way.
    const auto wrongWay = avtest::turnedClockwise(avtest::turnedClockwise(turned));
    const auto written = avtest::decodePictures(reencoded).front();
    // The written picture must be close to the source's first picture turned clockwise, and closer
    // to it than to the picture turned the other way.
    EXPECT_LT(avtest::difference(written, turned), 4);
    EXPECT_LT(avtest::difference(written, turned), avtest::difference(written, wrongWay));
}

TEST(AssetExportSession, aSourceThatCannotBeReadOrEndsEarlyFailsAndSaysWhy) {
    testsupport::TempDir dir;
    mediagen::TestMp4Options options;
    options.durationSeconds = 4;
    options.width = 160;
    options.height = 90;
    // Faststart puts the index before the media, so the cut leaves an index that still promises
    // the whole 4 s.
    options.container = mediagen::Container::Mp4Faststart;
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "truncated.mp4", options));
    // The index up front still promises all of it; the media stops at 60 %.
    fs::resize_file(dir.path() / "truncated.mp4", fs::file_size(dir.path() / "truncated.mp4") * 6 / 10);
    fs::copy_file(ExportClips::shared().truncatedMatroska(), dir.path() / "truncated.mkv");
    fs::copy_file(ExportClips::shared().truncatedTs(), dir.path() / "truncated.ts");
    // Playlists of one-second segments: one whose second segment was cut short on disk, and one
    // whose third is gone (FFmpeg skips a segment it cannot open and reads on).
    mediagen::TestMp4Options hls = options;
    hls.container = mediagen::Container::Hls;
    hls.hlsSegmentSeconds = 1;
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "cut.m3u8", hls));
    fs::resize_file(dir.path() / "cut1.ts", fs::file_size(dir.path() / "cut1.ts") / 2);
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "gone.m3u8", hls));
    fs::remove(dir.path() / "gone2.ts");
    // The same clip with no sound, for the sound-only preset.
    options.audio = false;
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "silent.mp4", options));
    // An empty file, a file of text and a directory, each named like a clip.
    std::ofstream(dir.path() / "empty.mp4").flush();
    std::ofstream(dir.path() / "noise.mp4") << "no media in here";
    fs::create_directories(dir.path() / "folder.mp4");
    struct Case {
        const char* source;
        const char* says;
        // Passthrough unless the case says otherwise.
        const char* preset = av::kAssetExportPresetPassthrough;
    };
    // The TS cut and the missing segment are each checked with a re-encoding preset too, so both
    // the copying path and the re-encoding path must report them.
    const Case cases[] = {
        {"missing.mp4", "The source could not be read"},
        {"empty.mp4", "The source could not be read"},
        {"noise.mp4", "The source could not be read"},
        {"folder.mp4", "The source could not be read"},
        {"truncated.mp4", "The source ended before the end of its media."},
        {"truncated.mkv", "The source ended before the end of its media."},
        {"truncated.ts", "The source ended before the end of its media."},
        {"truncated.ts", "The source ended before the end of its media.", av::kAssetExportPresetHighestQuality},
        {"cut.m3u8", "The source holds damaged media."},
        {"gone.m3u8", "The source has a hole: data after 2."},
        {"gone.m3u8", "The source has a hole: data after 2.", av::kAssetExportPresetMediumQuality},
        {"silent.mp4", "The source has no sound to export.", av::kAssetExportPresetAppleM4A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + c.preset);
        const fs::path path = dir.path() / (std::string(c.source) + ".mov");
        const auto exported = exportTo(dir.path() / c.source, c.preset, std::nullopt, path);

        EXPECT_EQ(exported.status, AssetExportSessionStatus::Failed);
        ASSERT_TRUE(exported.error.has_value());
        // Only the start of the description must match: rfind from 0 answers 0 exactly when the
        // description begins with the expected text.
        EXPECT_EQ(exported.error->localizedDescription.value_or("").rfind(c.says, 0), 0u) << exported.error->localizedDescription.value_or("");
        // A failed export leaves no output file.
        EXPECT_FALSE(fs::exists(path));
    }
}

// A re-encoding export says nothing on the console: the encoder's statistics at its end are not
// for a user, and a clean run has nothing to warn of.
TEST(AssetExportSession, reencodingPrintsNothingOnTheConsole) {
    testsupport::TempDir out;
    const fs::path source = ExportClips::shared().sparse();
    // Made before the export, so the whole run falls inside the capture.
    testsupport::ConsoleCapture console;
    const auto exported = exportTo(source, av::kAssetExportPresetMediumQuality,
                                   TimeRange::fromSeconds(0, 2), out.path() / "small.mp4", av::kFileTypeMPEG4);
    ASSERT_EQ(exported.status, AssetExportSessionStatus::Completed);
    EXPECT_EQ(console.text(), "");
}
