#include <gtest/gtest.h>

#include "QXUtility/QXUtility+Export.h"
#include "platform/foundation/FileManager.h"
#include "tests/QXUtility/ExportReports.h"
#include "tests/QXUtility/GatedClipServer.h"
#include "tests/support/TestSupport.h"
#include "tools/mediagen/TestMp4.h"

namespace {

using exporttest::ExportReports;
using exporttest::Report;

constexpr ns::Nanos kBound = 30 * ns::kNanosPerSecond;

// The export reads its source from a server that holds back the second half of the media, so
// the ticks on the virtual clock meet an export that is surely running, stalled on the network.
class ExportFromNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        mediagen::TestMp4Options options;
        options.durationSeconds = 10;
        ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "source.mp4", options));
        server = std::make_unique<exporttest::GatedClipServer>(*ns::FileManager::contentsAtPath((dir.path() / "source.mp4").string()));
        ASSERT_TRUE(server->started());
    }

    // Starts the export and waits, in real time and bounded, until its ticks are scheduled.
    void startExport(QXUtility::ExportAbortBlock abort) {
        QXUtility::saveAVAsset(ns::URL::URLWithString(server->url()), dir.str(), false, std::move(abort), reports.progress(),
                               reports.success(), reports.failure());
        ASSERT_TRUE(main.runUntil([&] { return main.loop().nextDeadline() >= 0 || reports.ended(); }, kBound));
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", dir.str()};
    std::unique_ptr<exporttest::GatedClipServer> server;
    testsupport::VirtualMainLoop main;
    ExportReports reports;
    const std::string dst = dir.str() + "/clip.mov";
};

TEST_F(ExportFromNetwork, ticksReportProgressThenAbortCancelsAStalledReadAtOnceWithTheSessionsError) {
    int asked = 0;
    bool abortNow = false;
    startExport([&](const std::string& path) {
        EXPECT_EQ(path, dst);
        ++asked;
        return abortNow;
    });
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
    ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, 5 * ns::kNanosPerSecond));
    main.advance(ns::millis(1000));

    EXPECT_EQ(asked, 3);
    EXPECT_EQ(reports.fractions().size(), 2u);
    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    EXPECT_EQ(reports.reports.back().path, dst);
    ASSERT_TRUE(reports.reports.back().error.has_value());
    EXPECT_EQ(reports.reports.back().error->code, -11838);
    EXPECT_TRUE(reports.allOnMain());
    EXPECT_FALSE(std::filesystem::exists(dst));
}

TEST_F(ExportFromNetwork, aConnectionCutMidTransferFailsTheExportRatherThanEndingIt) {
    startExport({});
    server->cut();
    ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, kBound));

    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    ASSERT_TRUE(reports.reports.back().error.has_value());
    EXPECT_EQ(reports.reports.back().error->localizedDescription.value_or("").rfind("The source could not be read", 0), 0u)
        << reports.reports.back().error->localizedDescription.value_or("");
    for (const float fraction : reports.fractions()) EXPECT_LT(fraction, 1.0f);
    EXPECT_FALSE(std::filesystem::exists(dst));
}

}  // namespace
