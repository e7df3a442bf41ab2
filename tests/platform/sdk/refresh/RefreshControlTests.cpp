/*
 * Tests the pull-to-refresh header and footer attached to a table view, driving them with touch
 * events sent to a window and timing them with a virtual main loop. The fixture builds a 320 x 568
 * table of 100-point rows, attaches both controls, gives the header a date source read from a
 * member, and gives the footer an action that ends its own refreshing at once. press, pullTo and
 * release turn a wanted pull distance into finger positions. The tests check states, label texts,
 * alpha, arrow direction, content insets, the durations and endpoints of the bounds animations,
 * and the stored last-updated time with its text for each calendar day and zone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>

#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/refresh/RefreshFooter.h"
#include "platform/sdk/refresh/RefreshHeader.h"
#include "platform/sdk/refresh/RefreshSpinner.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/CivilTime.h"
#include "tests/support/TestSupport.h"

namespace {

using ns::millis;
using sdk::RefreshState;
using testsupport::utcDate;

constexpr double kRowHeight = 100;
constexpr double kFingerX = 160;
constexpr double kFingerY = 300;

// The row count is changed by reload(); cells come from the class registered under "Cell".
class Rows : public ui::TableViewDataSource {
public:
    long rows = 10;
    long numberOfRowsInSection(ui::TableView&, long) override { return rows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) override {
        return table.dequeueReusableCellWithIdentifier("Cell");
    }
};

// Takes the y origin of an animation endpoint; std::get throws if the endpoint holds no Rect.
double offsetY(const ui::AnimatedValue& bounds) { return std::get<ui::Rect>(bounds).origin.y; }

enum class Points { Up, Down };

// Which way an arrow points as drawn: towards its head, the end of the picture with more paint,
// turned upside down with the view when the view is.
Points pointing(const ui::ImageView& arrow) {
    const auto& image = *arrow.image();
    const int w = image.pixelWidth(), h = image.pixelHeight();
    long top = 0, bottom = 0;
    for (int y = 0; y < h / 4; ++y) {
        for (int x = 0; x < w; ++x) {
            top += image.rgba()[(static_cast<std::size_t>(y) * w + x) * 4 + 3];
            bottom += image.rgba()[(static_cast<std::size_t>(h - 1 - y) * w + x) * 4 + 3];
        }
    }
    const bool headDown = bottom > top;
    const bool turned = arrow.transform().d < 0;
    return headDown != turned ? Points::Down : Points::Up;
}

// A 320 x 568 table of 100-point rows with both controls, in a fresh home container, in
// Shanghai time, on the virtual clock. The header's "now" is 2026-03-15 10:30 local time.
class RefreshTest : public ::testing::Test {
protected:
    // The table goes into the window before the controls are attached, and reload(10) lays out
    // 1000 points of content so the footer starts at y 1000.
    RefreshTest() {
        table->setRowHeight(kRowHeight);
        table->setDataSource(rows);
        table->registerClass<ui::TableViewCell>("Cell");
        window->addSubview(table);
        sdk::attachHeader(table, header);
        header->setAutomaticallyChangeAlpha(true);
        // The header reads the member now on each call, so a test can move the day after setup.
        header->setDateSource([this] { return now; });
        sdk::attachFooter(table, footer);
        reload(10);
    }

    // Laying out the window right away updates the footer's frame before the test reads it.
    void reload(long n) {
        rows->rows = n;
        table->reloadData();
        window->layoutIfNeeded();
    }

    // A finger pressed on the table and moved far enough to start the drag (direction 1 pulls
    // the content down, -1 up). Past an edge the content follows at half the finger's speed,
    // so pulling p points takes 2p points of finger.
    void press(double direction) {
        direction_ = direction;
        window->sendTouchBegan({kFingerX, kFingerY});
        // Each finger move comes 16 ms after the one before on the virtual clock.
        main.advance(millis(16));
        window->sendTouchMoved({kFingerX, kFingerY + 12 * direction});
    }
    void pullTo(double pull) {
        main.advance(millis(16));
        // For example, a pull of 54 puts the finger at 300 + 12 + 108 = 420 when pulling down.
        finger_ = {kFingerX, kFingerY + direction_ * (12 + 2 * pull)};
        window->sendTouchMoved(finger_);
    }
    // The touch ends where the last move left the finger, so no extra movement is added on
    // release.
    void release() { window->sendTouchEnded(finger_); }
    void pullAndRelease(double direction, double pull) {
        press(direction);
        pullTo(pull);
        release();
    }

    testsupport::TempDir home;
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    testsupport::ScopedEnv tz{"TZ", std::string("Asia/Shanghai")};
    testsupport::VirtualMainLoop main;
    ns::Date now = utcDate(2026, 3, 15, 2, 30);
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    std::shared_ptr<ui::TableView> table = ui::TableView::create({0, 0, 320, 568});
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    int headerActions = 0;
    int footerActions = 0;
    std::shared_ptr<sdk::RefreshHeader> header = sdk::RefreshHeader::headerWithRefreshingBlock([this] { ++headerActions; });
    // The feed's load more: start the request, then leave the refreshing state at once.
    std::shared_ptr<sdk::RefreshFooter> footer = sdk::RefreshFooter::footerWithRefreshingBlock([this] {
        // Ending inside the action means the footer is back to Idle as soon as the action returns.
        ++footerActions;
        footer->endRefreshing();
    });

private:
    // Kept from press() so pullTo() moves the finger the same way.
    double direction_ = 1;
    ui::Point finger_{kFingerX, kFingerY};
};

// At rest the alpha is pull / 54, so 27 gives 0.5. Exactly 54 is still Idle, and 55 turns the
// arrow by pi. Going back to 30 returns to Idle. The footer stays Idle throughout the downward
// pull.
TEST_F(RefreshTest, headerFollowsTheDragPastItsHeightAndShowsAsMuchAsIsPulled) {
    struct Step {
        double pull;
        RefreshState state;
        const char* text;
        double alpha;
        bool arrowTurned;
    };
    const Step steps[] = {
        {27, RefreshState::Idle, "下拉可以刷新", 0.5, false},
        {54, RefreshState::Idle, "下拉可以刷新", 1.0, false},  // at the height is not beyond it
        {55, RefreshState::Pulling, "松开立即刷新", 1.0, true},
        {30, RefreshState::Idle, "下拉可以刷新", 30 / 54.0, false},
        {80, RefreshState::Pulling, "松开立即刷新", 1.0, true},
    };
    EXPECT_EQ(header->alpha(), 0);
    EXPECT_EQ(header->frame(), (ui::Rect{0, -54, 320, 54}));
    press(1);
    for (const Step& s : steps) {
        pullTo(s.pull);
        EXPECT_EQ(table->contentOffset().y, -s.pull) << s.pull;
        EXPECT_EQ(header->state(), s.state) << s.pull;
        EXPECT_EQ(header->stateLabel()->text(), s.text) << s.pull;
        EXPECT_NEAR(header->alpha(), s.alpha, 1e-12) << s.pull;
        const auto turned = ui::AffineTransform::makeRotation(std::numbers::pi);
        EXPECT_EQ(header->arrowView()->transform(), s.arrowTurned ? turned : ui::AffineTransform::identity()) << s.pull;
        EXPECT_EQ(footer->state(), RefreshState::Idle);
    }
    release();
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    EXPECT_EQ(header->stateLabel()->text(), "正在刷新数据中...");
    EXPECT_EQ(header->alpha(), 1);
    EXPECT_TRUE(header->arrowView()->isHidden());
    EXPECT_FALSE(header->spinner()->isHidden());
    EXPECT_TRUE(header->spinner()->isAnimating());
    // Drawn when it first turns, the picture is there as the spinner shows.
    ASSERT_TRUE(header->spinner()->image());
    EXPECT_EQ(header->spinner()->image()->size(), header->spinner()->bounds().size);
}

// Released at 60, the inset becomes 54 and a 250 ms bounds animation runs from -60 to -54. The
// action runs only once that animation ends: none at 249 ms, one at 250. A second beginRefreshing
// adds no run.
TEST_F(RefreshTest, releasedHeaderGrowsTheInsetThenQueuesItsActionOnce) {
    pullAndRelease(1, 60);
    ASSERT_TRUE(header->isRefreshing());
    EXPECT_EQ(table->contentInset().top, 54);
    const ui::Animation* in = table->animationForKey("bounds");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->duration, millis(250));
    EXPECT_EQ(offsetY(in->from), -60);  // from where the finger let go
    EXPECT_EQ(offsetY(in->to), -54);
    EXPECT_EQ(headerActions, 0);  // never from inside the touch

    main.advance(millis(249));
    EXPECT_EQ(headerActions, 0);
    main.advance(millis(1));
    EXPECT_EQ(headerActions, 1);
    header->beginRefreshing();  // already refreshing: nothing more
    main.advance(ns::seconds(1));
    EXPECT_EQ(headerActions, 1);
    EXPECT_EQ(footerActions, 0);
}

// A release at exactly the height stays Idle. The fade ends with the bounce, and after a second
// both inset and offset are back at 0.
TEST_F(RefreshTest, releasedWithinTheHeightTheHeaderFadesWithTheBounceAndNothingRuns) {
    pullAndRelease(1, 54);
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(header->alpha(), 0);
    const ui::Animation* fade = header->animationForKey("alpha");
    const ui::Animation* bounce = table->animationForKey("bounds");
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(bounce, nullptr);
    EXPECT_EQ(fade->end(), bounce->end());
    main.advance(ns::seconds(1));
    EXPECT_EQ(headerActions, 0);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
}

// Ending takes the 54-point inset back over 400 ms and fades the header over the same time. It
// stores now in the standard defaults of the fresh home and shows today's time.
TEST_F(RefreshTest, endRefreshingTakesTheInsetBackRecordsTheTimeAndOnIdleDoesNothing) {
    EXPECT_EQ(header->lastUpdatedTimeLabel()->text(), "最后更新：无记录");
    pullAndRelease(1, 60);
    main.advance(ns::seconds(1));
    ASSERT_EQ(headerActions, 1);

    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_EQ(header->stateLabel()->text(), "下拉可以刷新");
    EXPECT_EQ(table->contentInset().top, 0);
    const ui::Animation* out = table->animationForKey("bounds");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->duration, millis(400));
    EXPECT_EQ(offsetY(out->from), -54);
    EXPECT_EQ(offsetY(out->to), 0);
    EXPECT_EQ(header->alpha(), 0);
    ASSERT_NE(header->animationForKey("alpha"), nullptr);
    EXPECT_EQ(header->animationForKey("alpha")->duration, millis(400));
    EXPECT_FALSE(header->spinner()->isAnimating());
    EXPECT_FALSE(header->arrowView()->isHidden());
    auto prefs = ns::UserDefaults::standardUserDefaults();
    EXPECT_EQ(prefs->dateForKey(sdk::RefreshHeader::kLastUpdatedTimeKey), now.timeIntervalSince1970());
    EXPECT_EQ(header->lastUpdatedTimeLabel()->text(), "最后更新：今天 10:30");

    // Once everything has settled, ending again changes nothing at all.
    main.advance(ns::seconds(1));
    // Moving now a day on would change the stored date if an idle endRefreshing stored one.
    now = utcDate(2026, 3, 16, 2, 30);
    header->endRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Idle);
    EXPECT_TRUE(table->animations().empty());
    EXPECT_TRUE(header->animations().empty());
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(prefs->dateForKey(sdk::RefreshHeader::kLastUpdatedTimeKey), utcDate(2026, 3, 15, 2, 30).timeIntervalSince1970());
    EXPECT_EQ(header->lastUpdatedTimeLabel()->text(), "最后更新：今天 10:30");

    // A header made on a later day (a new launch) reads the record back.
    auto next = sdk::RefreshHeader::headerWithRefreshingBlock(nullptr);
    next->setDateSource([this] { return now; });
    EXPECT_EQ(next->lastUpdatedTimeLabel()->text(), "最后更新：03-15 10:30");
}

// beginRefreshing moves the offset to -54 at once; ending 100 ms in, before the 250 ms animation
// finishes, means the action never runs.
TEST_F(RefreshTest, refreshEndedBeforeItsInsetHasGrownNeverRunsItsAction) {
    header->beginRefreshing();
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    EXPECT_EQ(table->contentOffset().y, -54);
    EXPECT_EQ(headerActions, 0);
    main.advance(millis(100));
    header->endRefreshing();
    main.advance(ns::seconds(1));
    EXPECT_EQ(headerActions, 0);
    EXPECT_EQ(table->contentInset().top, 0);
    EXPECT_EQ(table->contentOffset().y, 0);
}

TEST_F(RefreshTest, footerPulledUpRunsLoadMoreWhichEndsItAtOnce) {
    // 10 rows of 100 points give 1000, and 1000 - 568 = 432 is the largest offset.
    table->setContentOffset({0, 432});  // the end of 1000 points of rows in a 568-point view
    EXPECT_EQ(footer->frame(), (ui::Rect{0, 1000, 320, 44}));
    press(-1);
    pullTo(44);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    EXPECT_EQ(footer->stateLabel()->text(), "上拉可以加载更多");
    // 44 is the footer's height and stays Idle; one point more turns it to Pulling.
    pullTo(45);
    EXPECT_EQ(footer->state(), RefreshState::Pulling);
    EXPECT_EQ(footer->stateLabel()->text(), "松开立即加载更多");
    EXPECT_EQ(header->state(), RefreshState::Idle);
    release();
    EXPECT_EQ(footer->state(), RefreshState::Refreshing);
    EXPECT_EQ(footer->stateLabel()->text(), "正在加载更多的数据...");
    EXPECT_EQ(table->contentInset().bottom, 44);
    ASSERT_NE(table->animationForKey("bounds"), nullptr);
    EXPECT_EQ(table->animationForKey("bounds")->duration, millis(250));
    // The bottom inset of 44 lets the offset rest at 432 + 44 = 476.
    EXPECT_EQ(offsetY(table->animationForKey("bounds")->to), 476);
    EXPECT_EQ(footerActions, 0);

    main.advance(millis(250));
    EXPECT_EQ(footerActions, 1);
    EXPECT_EQ(footer->state(), RefreshState::Idle);  // the action ended it
    EXPECT_EQ(table->contentInset().bottom, 0);
    ASSERT_NE(table->animationForKey("bounds"), nullptr);
    EXPECT_EQ(table->animationForKey("bounds")->duration, millis(400));
    // The offset already reads 432 while the 400 ms animation back runs.
    EXPECT_EQ(table->contentOffset().y, 432);
    EXPECT_EQ(footer->alpha(), 1);
    EXPECT_EQ(headerActions, 0);
}

// Pulling down the header and up the footer: at rest each arrow points the way its line asks the
// finger to go, and past the control's height it points back at the finger, to be let go.
TEST_F(RefreshTest, eachArrowPointsTheWayItsLineAsks) {
    struct Case {
        bool footer;
        double pull;
        const char* text;
        Points points;
    };
    // At rest the header arrow points down and the footer arrow up; past the height each turns to
    // point back at the finger.
    const Case cases[] = {
        {false, 30, "下拉可以刷新", Points::Down},
        {false, 60, "松开立即刷新", Points::Up},
        {true, 30, "上拉可以加载更多", Points::Up},
        {true, 60, "松开立即加载更多", Points::Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The cast gives both branches of the conditional the common base type.
        sdk::RefreshComponent& control = c.footer ? static_cast<sdk::RefreshComponent&>(*footer) : *header;
        table->setContentOffset({0, c.footer ? 432.0 : 0.0});  // the end of the rows, or the top
        EXPECT_EQ(pointing(*control.arrowView()), c.footer ? Points::Up : Points::Down) << "at rest";
        press(c.footer ? -1 : 1);
        pullTo(c.pull);
        EXPECT_EQ(control.stateLabel()->text(), c.text);
        EXPECT_EQ(pointing(*control.arrowView()), c.points);
        // Pulling back to 0 before release keeps either control from refreshing, and the second
        // after that lets everything settle for the next case.
        pullTo(0);
        release();
        main.advance(ns::seconds(1));
        EXPECT_EQ(control.state(), RefreshState::Idle);
    }
}

TEST_F(RefreshTest, footerSitsBelowTheRowsOrAtTheBottomOfTheVisibleArea) {
    struct Case {
        long rows;
        bool headerRefreshing;
        double footerY;
    };
    // The footer sits at the larger of the content height and the visible height. Two rows give
    // 200 < 568, so it sits at 568; a refreshing header's 54-point inset makes that 514, while
    // 1000 points of rows win either way.
    const Case cases[] = {
        {10, false, 1000},
        {2, false, 568},
        {0, false, 568},
        {2, true, 514},  // the header's inset shortens the visible area
        {10, true, 1000},
    };
    for (const Case& c : cases) {
        // Each case ends the header and settles for a second, so the next case starts with no
        // inset.
        if (c.headerRefreshing) header->beginRefreshing();
        reload(c.rows);
        EXPECT_EQ(footer->frame(), (ui::Rect{0, c.footerY, 320, 44})) << c.rows << " " << c.headerRefreshing;
        header->endRefreshing();
        main.advance(ns::seconds(1));
    }
}

// With no rows and a hidden footer, an 80-point upward pull changes no state or inset, while the
// same pull downward still refreshes the header.
TEST_F(RefreshTest, hiddenFooterOfAnEmptyTableCannotBePulledButTheHeaderCan) {
    reload(0);
    footer->setHidden(true);
    pullAndRelease(-1, 80);
    EXPECT_EQ(footer->state(), RefreshState::Idle);
    main.advance(ns::seconds(1));
    EXPECT_EQ(footerActions, 0);
    EXPECT_EQ(table->contentInset().bottom, 0);

    pullAndRelease(1, 80);
    EXPECT_EQ(header->state(), RefreshState::Refreshing);
    main.advance(ns::seconds(1));
    EXPECT_EQ(headerActions, 1);
}

TEST(RefreshHeaderText, lastUpdateLineTakesItsFormFromTheCalendarDayInTheZone) {
    // 10:30 on 15 March 2026 in Shanghai (UTC+8).
    const ns::Date now = utcDate(2026, 3, 15, 2, 30);
    struct Case {
        std::optional<ns::Date> updated;
        const char* zone;
        const char* text;
    };
    // In Shanghai, 16:05 UTC on the 14th is 00:05 on the 15th, so it counts as today; one minute
    // before 16:00 is the 14th, so it takes month-day form. 16:00 UTC on 31 December is New Year's
    // Day in the same year as now, so it is month-day. A minute earlier falls in 2025 and shows
    // the full date, as does the same month and day a year before.
    const Case cases[] = {
        {std::nullopt, "Asia/Shanghai", "最后更新：无记录"},
        {utcDate(2026, 3, 14, 16, 5), "Asia/Shanghai", "最后更新：今天 00:05"},  // still the 14th in UTC
        {utcDate(2026, 3, 14, 16, 5), "UTC", "最后更新：03-14 16:05"},
        {utcDate(2026, 3, 14, 15, 59), "Asia/Shanghai", "最后更新：03-14 23:59"},
        {utcDate(2025, 12, 31, 16, 0), "Asia/Shanghai", "最后更新：01-01 00:00"},
        {utcDate(2025, 12, 31, 15, 59), "Asia/Shanghai", "最后更新：2025-12-31 23:59"},
        {utcDate(2025, 3, 15, 2, 30), "Asia/Shanghai", "最后更新：2025-03-15 10:30"},  // same day, other year
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sdk::RefreshHeader::lastUpdatedText(c.updated, now, std::string(c.zone)), c.text) << c.text;
    }
}

}  // namespace
