#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <functional>
#include <thread>

#include "QXUtility/QXUtility+Export.h"
#include "QXUtility/QXUtility+Merge.h"
#include "platform/av/AssetTrack.h"
#include "platform/foundation/FileManager.h"
#include "tests/QXUtility/ExportReports.h"
#include "tests/QXUtility/GatedClipServer.h"
#include "tests/support/TestSupport.h"
#include "tools/mediagen/MediaProbe.h"
#include "tools/mediagen/TestMp4.h"

namespace {

namespace fs = std::filesystem;
using exporttest::ExportReports;
using exporttest::GatedClipServer;
using exporttest::Report;

constexpr ns::Nanos kBound = 30 * ns::kNanosPerSecond;
// Well within the network's own time-out of 15 s: only the cancel can end a stalled read so soon.
constexpr ns::Nanos kAtOnce = 5 * ns::kNanosPerSecond;

std::string bytesOf(const fs::path& path) { return ns::FileManager::contentsAtPath(path.string()).value_or(""); }

std::size_t entries(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Waits in real time, bounded, for what no work on the main loop announces, looking every few
// milliseconds.
bool eventually(const std::function<bool()>& pred, std::chrono::seconds bound = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The export reads its source from a server that holds back part of the media, so the ticks on
// the virtual clock meet an export that is surely running (or opening), stalled on the network.
class ExportFromNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        mediagen::TestMp4Options options;
        options.durationSeconds = 10;
        ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "source.mp4", options));
        server = std::make_unique<GatedClipServer>(bytesOf(dir.path() / "source.mp4"));
        ASSERT_TRUE(server->started());
        fs::create_directories(out);
    }

    // Starts the export and waits, in real time and bounded, until it runs: its file is begun
    // in the folder (under a temporary name) and it cannot end before the server's gate opens.
    void startExport(QXUtility::ExportAbortBlock abort, GatedClipServer& from, const fs::path& into, bool override = false,
                     ExportReports* to = nullptr) {
        ExportReports& r = to ? *to : reports;
        QXUtility::saveAVAsset(ns::URL::URLWithString(from.url()), into.string(), override, std::move(abort), r.progress(),
                               r.success(), r.failure());
        ASSERT_TRUE(main.runUntil([&] { return from.held() || r.ended(); }, kBound));
        ASSERT_TRUE(eventually([&] { return entries(into) > 0 || r.ended(); }));
        ASSERT_FALSE(r.ended());
    }

    // An HLS clip whose playlist is held back from its middle, so it is never read whole.
    std::vector<GatedClipServer::File> hlsWithPlaylistHeldBack() {
        mediagen::TestMp4Options options;
        options.container = mediagen::Container::Hls;
        options.hlsSegmentSeconds = 1;
        fs::create_directories(dir.path() / "hls");
        EXPECT_TRUE(mediagen::writeTestMp4(dir.path() / "hls" / "clip.m3u8", options));
        std::vector<GatedClipServer::File> files;
        for (const auto& entry : fs::directory_iterator(dir.path() / "hls")) {
            GatedClipServer::File file{entry.path().filename().string(), bytesOf(entry.path())};
            if (file.name == "clip.m3u8") file.gateStart = file.bytes.size() / 2, file.gateEnd = file.bytes.size();
            files.push_back(std::move(file));
        }
        return files;
    }
    // The fixture's clip, whose index follows the media, held back from its index on.
    GatedClipServer::File clipWithIndexHeldBack() {
        std::string mp4 = bytesOf(dir.path() / "source.mp4");
        const auto [start, end] = GatedClipServer::box(mp4, "moov");
        EXPECT_LT(start, end);
        return {"clip.mp4", std::move(mp4), start, end};
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", dir.str()};
    std::unique_ptr<GatedClipServer> server;
    testsupport::VirtualMainLoop main;
    ExportReports reports;
    const fs::path out = dir.path() / "out";
    const std::string dst = (out / "clip.mov").string();
};

TEST_F(ExportFromNetwork, ticksReportProgressThenAbortCancelsAStalledReadAtOnceWithTheSessionsError) {
    int asked = 0;
    bool abortNow = false;
    startExport(
        [&](const std::string& path) {
            EXPECT_EQ(path, dst);
            ++asked;
            return abortNow;
        },
        *server, out);
    main.advance(ns::millis(400));
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(reports.fractions().size(), 2u);
    for (const float fraction : reports.fractions()) {
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LT(fraction, 1.0f);
    }
    EXPECT_EQ(reports.reports[0].fileName, "clip.mov");
    EXPECT_EQ(reports.reports[0].path, dst);

    // The gate stays shut: the cancel itself must end the read that waits at it, well before the
    // network's own time-out of 15 s would.
    abortNow = true;
    main.advance(ns::millis(200));
    ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, kAtOnce));
    main.advance(ns::millis(1000));

    EXPECT_EQ(asked, 3);
    EXPECT_EQ(reports.fractions().size(), 2u);
    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    EXPECT_EQ(reports.reports.back().path, dst);
    ASSERT_TRUE(reports.reports.back().error.has_value());
    EXPECT_EQ(reports.reports.back().error->code, -11838);
    EXPECT_TRUE(reports.allOnMain());
    EXPECT_EQ(entries(out), 0u);
}

TEST_F(ExportFromNetwork, aConnectionCutMidTransferFailsTheExportRatherThanEndingIt) {
    startExport({}, *server, out);
    server->cut();
    ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, kBound));

    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    ASSERT_TRUE(reports.reports.back().error.has_value());
    EXPECT_EQ(reports.reports.back().error->localizedDescription.value_or("").rfind("The source could not be read", 0), 0u)
        << reports.reports.back().error->localizedDescription.value_or("");
    for (const float fraction : reports.fractions()) EXPECT_LT(fraction, 1.0f);
    EXPECT_EQ(entries(out), 0u);
}

// Before the export runs, the source is first opened and read for its tracks and title; a
// network that stalls there must not outlast a cancel either.
TEST_F(ExportFromNetwork, abortEndsAStalledFirstReadOfTheSourceAtOnce) {
    const std::string mp4 = bytesOf(dir.path() / "source.mp4");
    struct Case {
        const char* name;
        std::vector<GatedClipServer::File> files;
        const char* source;
        bool merge;
    };
    const Case cases[] = {
        {"stalled open", {{"clip.mp4", mp4, 0, mp4.size()}}, "clip.mp4", false},
        {"stalled fetch of the index after the media", {clipWithIndexHeldBack()}, "clip.mp4", false},
        {"stalled playlist", hlsWithPlaylistHeldBack(), "clip.m3u8", false},
        {"merge, stalled open", {{"clip.mp4", mp4, 0, mp4.size()}}, "clip.mp4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportReports r;
        GatedClipServer stalling(c.files);
        std::vector<std::string> askedWith;
        bool abortNow = false;
        auto abort = [&](const std::string& path) {
            askedWith.push_back(path);
            return abortNow;
        };
        const std::string merged = (out / "merged.mov").string();
        if (c.merge) {
            using QXUtility::QXMergeAssetCell;
            QXUtility::mergeAVAssetWithSrc1(
                QXMergeAssetCell::initWithUrl(*ns::URL::URLWithString(stalling.url(c.source)), av::kMediaTypeVideo, {0, 2}),
                QXMergeAssetCell::initWithUrl(testsupport::fileURL(dir.path() / "source.mp4"), av::kMediaTypeAudio, {0, 2}),
                merged, std::nullopt, false, abort, r.progress(), r.success(), r.failure());
        } else {
            QXUtility::saveAVAsset(ns::URL::URLWithString(stalling.url(c.source)), out.string(), false, abort, r.progress(),
                                   r.success(), r.failure());
        }
        ASSERT_TRUE(main.runUntil([&] { return stalling.held() || r.ended(); }, kBound));
        ASSERT_FALSE(r.ended());

        abortNow = true;
        main.advance(ns::millis(200));
        ASSERT_TRUE(main.runUntil([&] { return r.ended(); }, kAtOnce));

        ASSERT_EQ(r.reports.size(), 1u);
        EXPECT_EQ(r.reports[0].kind, Report::Failure);
        ASSERT_TRUE(r.reports[0].error.has_value());
        EXPECT_EQ(r.reports[0].error->code, -11838);
        // Before the file is named, abort is asked with the directory and no destination is reported.
        ASSERT_EQ(askedWith.size(), 1u);
        EXPECT_EQ(askedWith[0], c.merge ? merged : out.string());
        EXPECT_EQ(r.reports[0].path, c.merge ? std::optional<std::string>(merged) : std::nullopt);
        EXPECT_EQ(entries(out), 0u);
    }
}

// A network that fails while the source is first read says so, in place of what the container
// made of the data it did get ("Invalid data found", a playlist of no known length).
TEST_F(ExportFromNetwork, aConnectionCutInTheFirstReadFailsSayingTheNetworkFailed) {
    struct Case {
        const char* name;
        std::vector<GatedClipServer::File> files;
        const char* source;
        const char* says;
    };
    const Case cases[] = {
        {"index after the media", {clipWithIndexHeldBack()}, "clip.mp4",
         "The source could not be read: cannot open the media: Input/output error."},
        {"playlist", hlsWithPlaylistHeldBack(), "clip.m3u8", "The source could not be read: cannot read the media: Input/output error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportReports r;
        GatedClipServer cutting(c.files);
        cutting.cut();
        QXUtility::saveAVAsset(ns::URL::URLWithString(cutting.url(c.source)), out.string(), false, {}, r.progress(),
                               r.success(), r.failure());
        ASSERT_TRUE(main.runUntil([&] { return r.ended(); }, kBound));

        ASSERT_EQ(r.reports.size(), 1u);
        EXPECT_EQ(r.reports[0].kind, Report::Failure);
        ASSERT_TRUE(r.reports[0].error.has_value());
        EXPECT_EQ(r.reports[0].error->localizedDescription, c.says);
    }
}

// The file is put in place at the end, in the folder that was checked at the start: a folder
// removed, moved or replaced meanwhile fails the export, and the file is nowhere.
TEST_F(ExportFromNetwork, aDestinationFolderGoneDuringTheExportFailsItAndLeavesNoFile) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> change;
        const char* leftover;  // a folder that must hold nothing afterwards
    };
    const Case cases[] = {
        {"removed", [](const fs::path& folder) { fs::remove_all(folder); }, nullptr},
        {"moved", [](const fs::path& folder) { fs::rename(folder, folder.string() + "-moved"); }, "-moved"},
        {"replaced",
         [](const fs::path& folder) {
             fs::rename(folder, folder.string() + "-old");
             fs::create_directory(folder);
         },
         "-old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportReports r;
        GatedClipServer gated(bytesOf(dir.path() / "source.mp4"));
        const fs::path folder = out / c.name;
        fs::create_directories(folder);
        startExport({}, gated, folder, false, &r);

        c.change(folder);
        gated.open();
        ASSERT_TRUE(main.runUntil([&] { return r.ended(); }, kBound));

        ASSERT_EQ(r.reports.back().kind, Report::Failure);
        EXPECT_EQ(r.reports.back().path, (folder / "clip.mov").string());
        ASSERT_TRUE(r.reports.back().error.has_value());
        EXPECT_EQ(r.reports.back().error->localizedDescription, "The output folder was removed or moved during the export.");
        EXPECT_FALSE(fs::exists(folder / "clip.mov"));
        if (fs::exists(folder)) EXPECT_EQ(entries(folder), 0u);
        if (c.leftover) EXPECT_EQ(entries(folder.string() + c.leftover), 0u);
    }
}

// Two exports with override to one path: each finished file replaces what is there whole, so
// the path always holds one whole file, and in the end the one of the export that finished last.
TEST_F(ExportFromNetwork, ofTwoOverridingExportsToOnePathTheOneThatFinishesLastLeavesItsWholeFile) {
    mediagen::TestMp4Options options;
    options.durationSeconds = 1;
    fs::create_directories(dir.path() / "local");
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "local" / "clip.mp4", options));
    ExportReports first, second;
    startExport({}, *server, out, true, &first);

    QXUtility::saveAVAsset(testsupport::fileURL(dir.path() / "local" / "clip.mp4"), out.string(), true, {},
                           second.progress(), second.success(), second.failure());
    ASSERT_TRUE(main.runUntil([&] { return second.ended(); }, kBound));
    ASSERT_EQ(second.reports.back().kind, Report::Success);
    EXPECT_NEAR(mediagen::probeMedia(dst).durationSeconds, 1, 0.1);

    server->open();
    ASSERT_TRUE(main.runUntil([&] { return first.ended(); }, kBound));
    ASSERT_EQ(first.reports.back().kind, Report::Success);
    EXPECT_EQ(first.reports.back().path, dst);
    const auto probe = mediagen::probeMedia(dst);
    EXPECT_EQ(probe.decodedVideoFrames, 250);
    EXPECT_NEAR(probe.durationSeconds, 10, 0.1);
    // No temporary file stays behind.
    EXPECT_EQ(entries(out), 1u);
}

}  // namespace
