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

constexpr ns::Nanos kMs = 1'000'000;

// The export reads its source from a server that holds back the second half of the media until
// the test lets it go, so the ticks on the virtual clock meet an export that is surely running.
TEST(ExportAbort, ticksReportProgressThenAbortCancelsAtEveryTickAndTheFailureCarriesTheSessionsError) {
    testsupport::TempDir dir;
    testsupport::ScopedEnv homeEnv("CLIPVORA_HOME", dir.str());
    mediagen::TestMp4Options options;
    options.durationSeconds = 10;
    ASSERT_TRUE(mediagen::writeTestMp4(dir.path() / "source.mp4", options));
    exporttest::GatedClipServer server(*ns::FileManager::contentsAtPath((dir.path() / "source.mp4").string()));
    ASSERT_TRUE(server.started());
    testsupport::VirtualMainLoop main;
    ExportReports reports;
    int asked = 0;
    bool abortNow = false;
    const std::string dst = dir.str() + "/clip.mov";

    QXUtility::saveAVAsset(ns::URL::URLWithString(server.url()), dir.str(), false,
                           [&](const std::string& path) {
                               EXPECT_EQ(path, dst);
                               ++asked;
                               return abortNow;
                           },
                           reports.progress(), reports.success(), reports.failure());
    main.advance(400 * kMs);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(reports.fractions().size(), 2u);
    for (const float fraction : reports.fractions()) {
        EXPECT_GE(fraction, 0.0f);
        EXPECT_LT(fraction, 1.0f);
    }
    EXPECT_EQ(reports.reports[0].fileName, "clip.mov");
    EXPECT_EQ(reports.reports[0].path, dst);

    abortNow = true;
    main.advance(600 * kMs);
    EXPECT_EQ(asked, 5);
    EXPECT_EQ(reports.fractions().size(), 2u);
    server.open();
    ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }, 30 * ns::kNanosPerSecond));
    main.advance(1000 * kMs);

    EXPECT_EQ(asked, 5);
    EXPECT_EQ(reports.fractions().size(), 2u);
    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    EXPECT_EQ(reports.reports.back().path, dst);
    ASSERT_TRUE(reports.reports.back().error.has_value());
    EXPECT_EQ(reports.reports.back().error->code, -11838);
    EXPECT_TRUE(reports.allOnMain());
}

}  // namespace
