#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QXUtility/QXUtility+Merge.h"
#include "platform/av/AssetTrack.h"
#include "tests/QXUtility/ExportReports.h"
#include "tests/QXUtility/TaggedMedia.h"
#include "tests/platform/av/TestClips.h"
#include "tests/support/TestSupport.h"
#include "tools/mediagen/MediaProbe.h"

namespace {

namespace fs = std::filesystem;
using avtest::Clips;
using exporttest::ExportReports;
using exporttest::Report;
using QXUtility::QXMergeAssetCell;

ns::URL fileURL(const fs::path& path) { return ns::URL::fileURLWithPath(path.string()); }

std::string fileTypeBrand(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string head(12, '\0');
    file.read(head.data(), 12);
    return head.substr(8, 4);
}

class Merge : public ::testing::Test {
protected:
    void merge(const std::shared_ptr<QXMergeAssetCell>& a, const std::shared_ptr<QXMergeAssetCell>& b,
               const fs::path& dst, bool override = false) {
        QXUtility::mergeAVAssetWithSrc1(a, b, dst.string(), std::nullopt, override, {}, reports.progress(),
                                        reports.success(), reports.failure());
        ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, 30 * ns::kNanosPerSecond));
        main.advance(ns::kNanosPerSecond);
    }

    testsupport::TempDir out;
    testsupport::VirtualMainLoop main;
    ExportReports reports;
};

TEST_F(Merge, twoPiecesRunSideBySideForTheShorterOnesLengthInAQuickTimeMovie) {
    testsupport::TempDir dir;
    ASSERT_TRUE(exporttest::remuxClip(Clips::shared().threeSeconds(), dir.path() / "silent.mp4", {}, true, false));
    struct Case {
        const char* name;
        std::shared_ptr<QXMergeAssetCell> first;
        std::shared_ptr<QXMergeAssetCell> second;
        bool hasAudio;
        double expected_s;
    };
    const Case cases[] = {
        {"first shorter", QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().oneSecond()), av::kMediaTypeVideo, {0, 1}),
         QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeAudio, {1, 3}), true, 1.0},
        {"second shorter", QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeVideo, {0, 3}),
         QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeAudio, {0.5, 2.5}), true, 2.0},
        {"source without the type", QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().threeSeconds()), av::kMediaTypeVideo, {0, 2}),
         QXMergeAssetCell::initWithUrl(fileURL(dir.path() / "silent.mp4"), av::kMediaTypeAudio, {0, 3}), false, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.reports.clear();
        // The destination's extension does not change what is written.
        const fs::path dst = out.path() / (std::string(c.name) + ".mp4");
        merge(c.first, c.second, dst);

        ASSERT_EQ(reports.reports.back().kind, Report::Success);
        EXPECT_EQ(reports.reports.back().path, dst.string());
        const auto& final = reports.reports[reports.reports.size() - 2];
        EXPECT_EQ(final.fraction, 1.0f);
        for (const auto& r : reports.reports) {
            if (r.kind == Report::Progress) {
                EXPECT_EQ(r.fileName, dst.filename().string());
            }
        }
        EXPECT_EQ(fileTypeBrand(dst), "qt  ");
        const auto probe = mediagen::probeMedia(dst);
        EXPECT_TRUE(probe.hasVideo);
        EXPECT_EQ(probe.hasAudio, c.hasAudio);
        EXPECT_NEAR(probe.durationSeconds, c.expected_s, 0.1);
    }
}

TEST_F(Merge, anExistingDestinationStaysWithoutOverride) {
    const fs::path dst = out.path() / "merged.mov";
    std::ofstream(dst) << "old";
    const auto cell = QXMergeAssetCell::initWithUrl(fileURL(Clips::shared().oneSecond()), av::kMediaTypeVideo, {0, 1});
    merge(cell, cell, dst);

    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].kind, Report::Failure);
    EXPECT_EQ(reports.reports[0].path, dst.string());
    EXPECT_EQ(reports.reports[0].error->code, -1041);
    EXPECT_EQ(fs::file_size(dst), 3u);

    reports.reports.clear();
    merge(cell, nullptr, dst, true);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].kind, Report::Failure);
    EXPECT_TRUE(fs::exists(dst));
}

}  // namespace
