/*
 * Tests exporting a media asset into a folder through saveAVAsset, and the helpers that choose the
 * output's file name, file type and time range. The MediaExport fixture gives each test a
 * temporary home set through CLIPVORA_HOME, an output folder, a virtual main loop and an
 * ExportReports collector, whose progress, success and failure callbacks are handed to each
 * export. exportAsset runs the loop until the export ends or kExportTimeout passes;
 * expectCompleted then advances one more second before checking the final reports. Table tests
 * clear the collected reports before each case so checks see only that case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "QXUtility/QXUtility+Export.h"
#include "platform/av/FileType.h"
#include "platform/av/URLAsset.h"
#include "tests/QXUtility/ExportReports.h"
#include "tests/QXUtility/TaggedMedia.h"
#include "tests/platform/av/TestClips.h"
#include "tests/support/TestSupport.h"
#include "tools/mediagen/MediaProbe.h"
#include "tools/mediagen/TestMp4.h"

namespace {

namespace fs = std::filesystem;
using avtest::Clips;
using exporttest::ExportReports;
using exporttest::Report;

constexpr ns::Nanos kExportTimeout = 30 * ns::kNanosPerSecond;

using testsupport::fileURL;

class MediaExport : public ::testing::Test {
protected:
    void exportAsset(const std::optional<ns::URL>& url, const fs::path& dir, ui::Size range = {}, bool override = false,
                     bool shortForm = false) {
        // The short form takes no time range; the long form also passes std::nullopt in the preset
        // position.
        if (shortForm) {
            QXUtility::saveAVAsset(url, dir.string(), override, {}, reports.progress(), reports.success(),
                                   reports.failure());
        } else {
            QXUtility::saveAVAsset(url, dir.string(), std::nullopt, range, override, {}, reports.progress(),
                                   reports.success(), reports.failure());
        }
        // A timeout fails the test, but an ASSERT in a helper only leaves the helper, so the
        // caller goes on.
        ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, kExportTimeout));
    }

    // A clean end: the last two reports are progress 1.0 and success for the path, all on the
    // main queue, and nothing follows once the export has ended.
    void expectCompleted(const fs::path& expected) {
        // One more second gives any stray report time to arrive before the last two are inspected.
        main.advance(ns::kNanosPerSecond);
        ASSERT_GE(reports.reports.size(), 2u);
        const auto& last = reports.reports.back();
        const auto& before = reports.reports[reports.reports.size() - 2];
        EXPECT_EQ(last.kind, Report::Success);
        EXPECT_EQ(last.path, expected.string());
        EXPECT_EQ(before.kind, Report::Progress);
        EXPECT_EQ(before.fraction, 1.0f);
        EXPECT_EQ(before.fileName, expected.filename().string());
        EXPECT_TRUE(reports.allOnMain());
    }

    testsupport::TempDir home;
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    testsupport::TempDir out;
    testsupport::VirtualMainLoop main;
    ExportReports reports;
};

TEST_F(MediaExport, exportsTheWholeAssetOrItsTimeRangeNamedAfterTheFile) {
    struct Case {
        const char* dir;
        ui::Size range;
        bool shortForm;
        double expected_s;
    };
    const Case cases[] = {
        {"short form", {0, 0}, true, 3.0},
        {"zero range", {0, 0}, false, 3.0},
        {"middle second", {1, 2}, false, 1.0},
        {"first two seconds", {0, 2}, false, 2.0},
    };
    // range holds start and end in seconds: {1, 2} exports the middle second of the 3-second clip,
    // and {0, 0} exports it whole, as the short form does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        reports.reports.clear();
        // Each case writes into its own folder, so the same output name never meets an earlier
        // case's file.
        const fs::path dir = out.path() / c.dir;
        fs::create_directories(dir);
        exportAsset(fileURL(Clips::shared().threeSeconds()), dir, c.range, false, c.shortForm);

        expectCompleted(dir / "three.mov");
        const auto probe = mediagen::probeMedia(dir / "three.mov");
        EXPECT_TRUE(probe.hasVideo && probe.hasAudio);
        EXPECT_NEAR(probe.durationSeconds, c.expected_s, 0.1);
    }
}

TEST_F(MediaExport, aDanglingLinkAtTheDestinationIsNeitherFollowedNorTakenForNothing) {
    const fs::path elsewhere = out.path() / "elsewhere.mov";
    // The link points at a file that does not exist: without override it still counts as taken,
    // and with override the link itself is replaced, not written through.
    fs::create_symlink(elsewhere, out.path() / "one.mov");
    exportAsset(fileURL(Clips::shared().oneSecond()), out.path());

    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].kind, Report::Failure);
    // The same code as the existing-file case in the next test.
    EXPECT_EQ(reports.reports[0].error->code, -1041);
    EXPECT_FALSE(fs::exists(elsewhere));

    reports.reports.clear();
    exportAsset(fileURL(Clips::shared().oneSecond()), out.path(), {}, true);
    expectCompleted(out.path() / "one.mov");
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_FALSE(fs::is_symlink(out.path() / "one.mov"));
}

TEST_F(MediaExport, anExistingDestinationIsReplacedOnlyWithOverride) {
    for (const bool override : {false, true}) {
        SCOPED_TRACE(override);
        reports.reports.clear();
        // A file holding "old" shows whether the export overwrote it.
        std::ofstream(out.path() / "one.mov") << "old";
        exportAsset(fileURL(Clips::shared().oneSecond()), out.path(), {}, override);

        if (override) {
            expectCompleted(out.path() / "one.mov");
            EXPECT_TRUE(mediagen::probeMedia(out.path() / "one.mov").hasVideo);
        } else {
            ASSERT_EQ(reports.reports.size(), 1u);
            EXPECT_EQ(reports.reports[0].kind, Report::Failure);
            EXPECT_EQ(reports.reports[0].path, (out.path() / "one.mov").string());
            EXPECT_EQ(reports.reports[0].error->code, -1041);
            std::string contents;
            std::ifstream(out.path() / "one.mov") >> contents;
            // Without override the old contents are left as they were.
            EXPECT_EQ(contents, "old");
        }
    }
}

TEST_F(MediaExport, aBrokenFileFailsWithTheExportsErrorAndNoFinalProgress) {
    const fs::path broken = out.path() / "broken.mp4";
    std::ofstream(broken) << "these bytes are no movie";
    exportAsset(fileURL(broken), out.path());
    // Advancing further lets any report after the failure show in the checks below.
    main.advance(ns::kNanosPerSecond);

    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    // The failure still names the .mov the export would have written.
    EXPECT_EQ(reports.reports.back().path, (out.path() / "broken.mov").string());
    ASSERT_TRUE(reports.reports.back().error.has_value());
    EXPECT_EQ(reports.reports.back().error->domain, "AVFoundationErrorDomain");
    // rfind from position 0 checks that the description starts with this prefix.
    EXPECT_EQ(reports.reports.back().error->localizedDescription.value_or("").rfind("The source could not be read: ", 0), 0u);
    // No progress reaches 1.0 on a failed export.
    for (const auto& fraction : reports.fractions()) EXPECT_LT(fraction, 1.0f);
    for (const auto& r : reports.reports) EXPECT_NE(r.kind, Report::Success);

    reports.reports.clear();
    // With no URL the export fails at once with a single report and no path.
    exportAsset(std::nullopt, out.path());
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_FALSE(reports.reports[0].path.has_value());
}

// A failure names the file the export would have written and says what went wrong.
TEST_F(MediaExport, aFailureNamesTheDestinationAndSaysWhatWentWrong) {
    mediagen::TestMp4Options options;
    options.durationSeconds = 1;
    options.audio = false;
    // A one-second source without sound, so the sound-only preset has nothing to export.
    ASSERT_TRUE(mediagen::writeTestMp4(home.path() / "silent.mp4", options));
    struct Case {
        const char* name;
        fs::path source;
        const char* preset;
        const char* file;
        const char* says;
    };
    const Case cases[] = {
        {"unknown preset", Clips::shared().oneSecond(), "NoSuchPreset", "one.mov",
         "The export preset \"NoSuchPreset\" is not known."},
        {"sound alone from a silent source", home.path() / "silent.mp4", av::kAssetExportPresetAppleM4A, "silent.mov",
         "The source has no sound to export."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.reports.clear();
        QXUtility::saveAVAsset(fileURL(c.source), out.str(), std::string(c.preset), {}, false, {}, reports.progress(),
                               reports.success(), reports.failure());
        ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, kExportTimeout));

        ASSERT_EQ(reports.reports.back().kind, Report::Failure);
        EXPECT_EQ(reports.reports.back().path, (out.path() / c.file).string());
        ASSERT_TRUE(reports.reports.back().error.has_value());
        EXPECT_EQ(reports.reports.back().error->localizedDescription, c.says);
        // Neither failure leaves anything in the output folder.
        EXPECT_TRUE(fs::is_empty(out.path()));
    }
}

TEST_F(MediaExport, theFileIsNamedByTheFirstUsableTitle) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> tags;
        std::optional<std::string> libraryTitle;  // of the media-library item 123
        const char* file;                         // the source's name and query
        const char* expected;
    };
    const Case cases[] = {
        {"metadata title", {{"title", "Evening News"}}, "Library Song", "clip.mp4?id=123", "Evening News.mov"},
        {"title with a slash", {{"title", "AC/DC"}}, std::nullopt, "clip.mp4", "clip.mov"},
        {"title of dots", {{"title", ".."}}, std::nullopt, "clip.mp4", "clip.mov"},
        {"media-library title", {}, "Library Song", "item.mp3?id=123", "Library Song.mov"},
        {"hostile media-library title", {}, "../../escape", "item.mp3?id=123", "item-123.mov"},
        {"no media-library item", {}, std::nullopt, "item.mp3?id=123", "item-123.mov"},
    };
    // A title names the file only if it is a plain file name: one with a slash or made of dots
    // gives the source's name. Without a metadata title, the media-library title of the id in the
    // URL's query is used; a hostile or missing one gives the source name, "-" and the id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.reports.clear();
        testsupport::TempDir caseHome;
        // A fresh home for each case, set before any library item is added.
        testsupport::ScopedEnv caseEnv("CLIPVORA_HOME", caseHome.str());
        if (c.libraryTitle) av::MediaLibrary::addItem({123, c.libraryTitle});
        testsupport::TempDir dir;
        const std::string file = c.file;
        const fs::path source = dir.path() / file.substr(0, file.find('?'));
        ASSERT_TRUE(exporttest::remuxClip(Clips::shared().oneSecond(), source, c.tags));
        // The query, with its leading '?', stays off the file path and is appended to the URL.
        const std::string query = file.find('?') == std::string::npos ? "" : file.substr(file.find('?'));
        exportAsset(ns::URL::URLWithString("file://" + source.string() + query), dir.path());

        expectCompleted(dir.path() / c.expected);
        // Nothing but the source and the export, wherever a title pointed.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    }
}

TEST(ExportTitle, thePreferredLanguageChoosesAmongTitleItems) {
    const std::vector<av::MetadataItem> items{
        {"artist", "Someone", "eng"}, {"title", "Guten Abend", "ger"}, {"title", "Good Evening", "eng"}};
    struct Case {
        std::vector<std::string> languages;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {{"fr", "en"}, "Good Evening"},
        {{"de-AT", "en"}, "Guten Abend"},
        {{"fr", "it"}, "Guten Abend"},  // no match: the first title item
        {{}, "Guten Abend"},
    };
    // The first preference with a matching item wins, and de-AT matches the item tagged ger; with
    // no match, or no preferences, the first title item is taken.
    for (const auto& c : cases) {
        EXPECT_EQ(QXUtility::titleFromMetadataItems(items, c.languages), c.expected);
    }
    // Items without a title give no title.
    EXPECT_EQ(QXUtility::titleFromMetadataItems({{"artist", "Someone", std::nullopt}}, {"en"}), std::nullopt);
}

TEST(ExportTitle, metadataTitleOfAFileAndMediaLibraryItems) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv homeEnv("CLIPVORA_HOME", dir.str());
    ASSERT_TRUE(exporttest::remuxClip(Clips::shared().oneSecond(), dir.path() / "tagged.mp4", {{"title", "Tagged"}}));
    // The untagged clip gives no title.
    EXPECT_EQ(QXUtility::parseMediaTitleFromAVMetadataItemByURL(fileURL(dir.path() / "tagged.mp4")), "Tagged");
    EXPECT_EQ(QXUtility::parseMediaTitleFromAVMetadataItemByURL(fileURL(Clips::shared().oneSecond())), std::nullopt);

    ASSERT_TRUE(av::MediaLibrary::addItem({7, "Seven"}));
    EXPECT_EQ(QXUtility::parseMediaTitleFromMPMediaItem(QXUtility::getMPMediaItemFromPersistentID(7)), "Seven");
    // An unknown persistent id gives no item, and no item gives no title.
    EXPECT_FALSE(QXUtility::getMPMediaItemFromPersistentID(8).has_value());
    EXPECT_EQ(QXUtility::parseMediaTitleFromMPMediaItem(std::nullopt), std::nullopt);
}

TEST(ExportFileType, thePreferenceOrderAndTheAssetsTracksDecide) {
    testsupport::TempDir dir;
    // video.mp4 serves below as the asset with no sound.
    ASSERT_TRUE(exporttest::remuxClip(Clips::shared().oneSecond(), dir.path() / "video.mp4", {}, true, false));
    const auto both = av::URLAsset::URLAssetWithURL(fileURL(Clips::shared().oneSecond()));
    const auto videoOnly = av::URLAsset::URLAssetWithURL(fileURL(dir.path() / "video.mp4"));
    const auto none = av::URLAsset::URLAssetWithURL(fileURL(dir.path() / "missing.mp4"));
    using Types = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::shared_ptr<av::URLAsset> asset;
        Types candidates;
        const char* expected;
    };
    const Case cases[] = {
        {"video prefers QuickTime", both, Types({av::kFileTypeMPEG4, av::kFileTypeQuickTimeMovie}), av::kFileTypeQuickTimeMovie},
        {"sound types for video with sound", both, Types({av::kFileTypeAppleM4A}), av::kFileTypeAppleM4A},
        {"sound types for silent video", videoOnly, Types({av::kFileTypeAppleM4A}), av::kFileTypeQuickTimeMovie},
        {"no candidates", both, Types(std::vector<std::string>{}), av::kFileTypeQuickTimeMovie},
        {"absent candidates", both, std::nullopt, av::kFileTypeQuickTimeMovie},
        {"no tracks", none, Types({av::kFileTypeAppleM4A, av::kFileTypeMPEG4}), av::kFileTypeQuickTimeMovie},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For video QuickTime is preferred even when MPEG-4 is listed first, and a sound type is
        // taken only when the asset has sound; otherwise, including empty or absent candidates and
        // an asset without tracks, QuickTime is returned.
        EXPECT_EQ(QXUtility::chooseBestExportFileTypeFromTypes(c.candidates, *c.asset), c.expected);
    }
    const auto session = av::AssetExportSession::exportSessionWithAsset(both, av::kAssetExportPresetPassthrough);
    const auto types = QXUtility::determineCompatibleFileTypesForAssetExportSession(session);
    ASSERT_TRUE(types.has_value());
    // The passthrough session's compatible types must include QuickTime.
    EXPECT_NE(std::find(types->begin(), types->end(), av::kFileTypeQuickTimeMovie), types->end());
}

TEST(ExportTimeRange, startAndEndInSecondsBecomeStartAndDurationAtTheScale) {
    struct Case {
        ui::Size range;
        std::int32_t scale;
        av::TimeRange expected;
    };
    const Case cases[] = {
        {{2.5, 10}, 600, {av::Time::make(1500, 600), av::Time::make(4500, 600)}},
        {{0, 4}, 1000, {av::Time::make(0, 1000), av::Time::make(4000, 1000)}},
        {{0, 0}, 600, {av::Time::make(0, 600), av::Time::make(0, 600)}},
    };
    // The width is the start and the height the end, both in seconds: {2.5, 10} at scale 600 gives
    // start 1500 and duration (10 - 2.5) * 600 = 4500.
    for (const auto& c : cases) {
        const auto range = QXUtility::CGSize2CMTimeRange(c.range, c.scale);
        EXPECT_EQ(range.start.value(), c.expected.start.value());
        EXPECT_EQ(range.start.timescale(), c.scale);
        EXPECT_EQ(range.duration.value(), c.expected.duration.value());
        EXPECT_EQ(range.duration.timescale(), c.scale);
    }
    // No number or no timescale gives no usable time rather than a garbage one.
    EXPECT_FALSE(QXUtility::CGSize2CMTimeRange({std::nan(""), 1}, 600).start.isValid());
    EXPECT_FALSE(QXUtility::CGSize2CMTimeRange({0, 1}, 0).duration.isValid());
}

}  // namespace
