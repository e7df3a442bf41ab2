/*
 * Drives an export monitor on a virtual main loop and checks what it relays. Progress is polled
 * from the session on a fixed tick. The end brings one final full fraction plus a success or
 * failure report, cancellation follows whenever the abort callback answers yes, and nothing
 * arrives after the end. Each test builds its monitor through the fixture, moves the virtual clock
 * with advance or drain, and then reads the reports collected in order. Calling finish before
 * start must leave no running tick.
 */
#include <gtest/gtest.h>

#include "QXUtility/QXExportMonitor.h"
#include "tests/QXUtility/ExportReports.h"
#include "tests/support/TestSupport.h"

namespace {

using exporttest::ExportReports;
using exporttest::Report;
using QXUtility::QXExportMonitor;


// A running export seen from the main loop's virtual clock: its progress and cancellation are
// plain values the test sets.
class ExportMonitor : public ::testing::Test {
protected:
    // When withProgress is false a null progress block is passed, so ticks can only ask the abort
    // callback. The session reads the fixture's progress field at each tick and counts each
    // cancellation in cancels.
    std::shared_ptr<QXExportMonitor> monitor(QXUtility::ExportAbortBlock abort, bool withProgress = true) {
        auto relays = QXUtility::QXExportRelays::make(std::move(abort), withProgress ? reports.progress() : nullptr,
                                                      reports.success(), reports.failure());
        return std::make_shared<QXExportMonitor>(
            relays, QXExportMonitor::Session{[this] { return progress; }, [this] { ++cancels; }}, "clip.mov",
            "/out/clip.mov");
    }

    testsupport::VirtualMainLoop main;
    ExportReports reports;
    float progress = 0;
    int cancels = 0;
};

// No report arrives at 199 ms. The first tick lands at exactly 200 ms and reports 0.25, and the
// tick at 400 ms reports 0.5. finish then adds 1.0 and a success, giving four reports; the extra
// second afterwards shows the tick has stopped.
TEST_F(ExportMonitor, relaysTheProgressEveryFifthOfASecondThenOneAndSuccessAndThenNothing) {
    auto m = monitor({});
    m->start();
    progress = 0.25f;
    main.advance(ns::millis(199));
    EXPECT_TRUE(reports.reports.empty());
    main.advance(ns::millis(1));
    progress = 0.5f;
    main.advance(ns::millis(200));
    m->finish(true, std::nullopt);
    main.advance(ns::millis(1000));

    ASSERT_EQ(reports.reports.size(), 4u);
    EXPECT_EQ(reports.fractions(), (std::vector<float>{0.25f, 0.5f, 1.0f}));
    EXPECT_EQ(reports.reports[0].fileName, "clip.mov");
    EXPECT_EQ(reports.reports[0].path, "/out/clip.mov");
    EXPECT_EQ(reports.reports[3].kind, Report::Success);
    EXPECT_EQ(reports.reports[3].path, "/out/clip.mov");
    EXPECT_EQ(cancels, 0);
}

// The abort callback says yes from its second call on. In 800 ms the four ticks ask it four times
// and cancel three times, and only the first tick, at progress 0, is reported.
TEST_F(ExportMonitor, abortAnsweredYesCancelsAtEveryTickUntilTheEndAndReportsNoProgress) {
    int asked = 0;
    auto m = monitor([&](const std::string& path) {
        EXPECT_EQ(path, "/out/clip.mov");
        return ++asked >= 2;
    });
    m->start();
    main.advance(ns::millis(800));
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(cancels, 3);
    m->finish(false, ns::Error{"AVFoundationErrorDomain", -11838, "Operation Stopped"});
    main.advance(ns::millis(1000));

    // The count is unchanged after finish plus a second, so the tick stopped on the failure.
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(reports.fractions(), std::vector<float>{0.0f});  // the tick before the first yes
    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    EXPECT_EQ(reports.reports.back().path, "/out/clip.mov");
    EXPECT_EQ(reports.reports.back().error->code, -11838);
}

TEST_F(ExportMonitor, anEndHandledBeforeTheTimerStartsLeavesNoTimer) {
    int asked = 0;
    auto m = monitor([&](const std::string&) { return ++asked > 0; }, true);
    m->finish(true, std::nullopt);
    m->start();
    main.advance(ns::millis(1000));

    // The abort callback would say yes at once, so zero asks show that start after finish set up
    // no tick.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(cancels, 0);
    ASSERT_EQ(reports.reports.size(), 2u);
    EXPECT_EQ(reports.fractions(), std::vector<float>{1.0f});
    EXPECT_EQ(reports.reports[1].kind, Report::Success);
}

TEST_F(ExportMonitor, withoutAProgressBlockTicksOnlyAskAbortAndTheEndReportsOnlySuccess) {
    int asked = 0;
    auto m = monitor([&](const std::string&) { return ++asked < 0; }, false);
    m->start();
    main.advance(ns::millis(400));
    m->finish(true, std::nullopt);
    main.drain();

    // The abort callback never says yes, and 400 ms gives two ticks, so there are two asks and no
    // cancel. Without a progress block even the final fraction is not reported.
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_EQ(reports.reports[0].kind, Report::Success);
}

}  // namespace
