/*
 * Tests the table view's cell lifecycle, reloading, selection and scrolling against a source whose
 * rows are all 190 points tall, inside a 320 x 568 window. The fixture registers a cell factory
 * that counts every cell it builds, so tests can tell new cells from ones reused from the pool,
 * and reloadData fills the visible rows before any test starts. Touches and scrolling are driven
 * through the window and a virtual main loop, which also shows the current run-loop mode during a
 * drag and its deceleration.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace {

// Serves as both data source and delegate: it reports rows, dequeues cells by the "Cell"
// identifier and remembers the last one handed out per row, counts scroll callbacks, and records
// each selection before deselecting it at once.
class Source : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    long rows = 20;
    // Counts cells built by the registered factory; a dequeue that reuses a pooled cell leaves it
    // unchanged.
    int made = 0;
    int scrolls = 0;
    std::map<long, std::shared_ptr<ui::TableViewCell>> lastCellForRow;
    std::vector<long> selected;

    long numberOfRowsInSection(ui::TableView&, long) override { return rows; }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override {
        auto cell = table.dequeueReusableCellWithIdentifier("Cell");
        lastCellForRow[ip.row] = cell;
        return cell;
    }
    // A fixed height puts row n at y 190 * n, and 20 rows give a content height of 3800.
    std::optional<double> heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 190; }
    void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override {
        selected.push_back(ip.row);
        // The immediate deselection is why the table reports no selected row after a tap.
        table.deselectRowAtIndexPath(ip, true);
    }
};

struct TableFixture {
    testsupport::VirtualMainLoop main;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    std::shared_ptr<ui::TableView> table = ui::TableView::create({0, 0, 320, 568});
    std::shared_ptr<Source> source = std::make_shared<Source>();

    TableFixture() {
        window->addSubview(table);
        table->setDataSource(source);
        table->setTableDelegate(source);
        // The factory runs when a dequeue needs a new cell for the identifier, and each run adds
        // one to made.
        table->registerClass("Cell", [this](const std::string& id) {
            ++source->made;
            return ui::TableViewCell::initWithStyle(ui::TableViewCellStyle::Default, id);
        });
        table->reloadData();
    }
};

TEST(TableView, onlyRowsInTheBoundsHaveCellsAndCellsAreReused) {
    TableFixture f;
    // 568 points show rows 0..2 (0-190, 190-380, 380-570).
    EXPECT_EQ(f.table->visibleCells().size(), 3u);
    EXPECT_EQ(f.source->made, 3);
    EXPECT_NE(f.table->cellForRowAtIndexPath({0, 2}), nullptr);
    EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 3}), nullptr);
    EXPECT_EQ(f.table->rectForRowAtIndexPath({0, 3}), (ui::Rect{0, 570, 320, 190}));
    // Row 20 is one past the last of 20 rows, so the zero rect comes back.
    EXPECT_EQ(f.table->rectForRowAtIndexPath({0, 20}), ui::Rect{});
    EXPECT_EQ(f.table->contentSize().height, 3800);

    f.table->setContentOffset({0, 400});  // rows 2..5 (380..970 covers 400..968)
    EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 1}), nullptr);
    ASSERT_NE(f.table->cellForRowAtIndexPath({0, 5}), nullptr);
    EXPECT_EQ(f.table->visibleCells().size(), 4u);
    // Rows 3, 4 and 5 need cells, and row 2 keeps its own, so only one of the three is newly
    // built.
    EXPECT_EQ(f.source->made, 4);  // two cells came back from the pool
    // The single setContentOffset produced exactly one scroll callback.
    EXPECT_EQ(f.source->scrolls, 1);
    EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 5})->frame(), (ui::Rect{0, 950, 320, 190}));
}

TEST(TableView, reloadKeepsTheOffsetAndTheCellsOfRowsThatStayVisible) {
    TableFixture f;
    f.table->setContentOffset({0, 200});
    // Offset 200 shows 200 to 768, rows 1 to 4, so row 2 has a cell.
    auto before = f.table->cellForRowAtIndexPath({0, 2});
    auto marker = ui::View::initWithFrame({0, 0, 10, 10});
    before->contentView()->addSubview(marker);  // as a player sits in a card

    f.source->rows = 30;
    f.table->reloadData();
    // Growing the row count keeps the offset and the same cell object for a row that stays
    // visible, so anything in its content view stays put.
    EXPECT_EQ(f.table->contentOffset(), (ui::Point{0, 200}));
    EXPECT_EQ(f.table->cellForRowAtIndexPath({0, 2}), before);
    EXPECT_EQ(marker->superview(), before->contentView());
    EXPECT_EQ(before->superview(), f.table);

    f.source->rows = 0;
    // With no rows, every cell is removed from the table.
    f.table->reloadData();
    EXPECT_TRUE(f.table->visibleCells().empty());
    EXPECT_EQ(before->superview(), nullptr);
}

TEST(TableView, tapSelectsAndDragDoesNot) {
    TableFixture f;
    // y 200 falls in row 1, which spans 190 to 380.
    f.window->sendTouchBegan({100, 200});
    f.window->sendTouchEnded({100, 200});
    EXPECT_EQ(f.source->selected, (std::vector<long>{1}));
    EXPECT_FALSE(f.table->indexPathForSelectedRow());

    f.window->sendTouchBegan({100, 300});
    // A 50-point move turns the touch into a drag, so nothing is selected.
    f.window->sendTouchMoved({100, 250});
    f.window->sendTouchEnded({100, 250});
    EXPECT_EQ(f.source->selected.size(), 1u);
}

TEST(TableView, dragRunsTheLoopInTrackingModeAndAFlickDecelerates) {
    TableFixture f;
    auto& loop = f.main.loop();
    int defaultTimerFired = 0;
    // Registered with the loop's default mode and due at 100 ms, this timer shows whether the loop
    // left default mode during the drag and its deceleration.
    loop.scheduleTimer(ns::millis(100), false, [&](ns::Timer&) { ++defaultTimerFired; });

    f.window->sendTouchBegan({100, 400});
    // Six moves 16 ms apart, 20 points each, scroll the content up by 120 points in total.
    for (int i = 1; i <= 6; ++i) {
        f.main.advance(ns::millis(16));
        f.window->sendTouchMoved({100, 400.0 - 20 * i});
    }
    EXPECT_TRUE(f.table->isDragging());
    EXPECT_EQ(loop.currentMode(), ns::RunLoopMode::Tracking);
    EXPECT_EQ(f.table->contentOffset().y, 100);  // 120 points dragged, less the first move, where it began
    f.window->sendTouchEnded({100, 280});
    EXPECT_FALSE(f.table->isDragging());
    EXPECT_TRUE(f.table->isDecelerating());
    // The flick's deceleration keeps the loop in tracking mode after release.
    EXPECT_EQ(loop.currentMode(), ns::RunLoopMode::Tracking);
    EXPECT_EQ(defaultTimerFired, 0);

    const double releasedAt = f.table->contentOffset().y;
    f.main.advance(ns::seconds(5));
    EXPECT_FALSE(f.table->isDecelerating());
    EXPECT_EQ(loop.currentMode(), ns::RunLoopMode::Default);
    // About 1250 points per second decaying at the normal rate glides some 600 points on.
    EXPECT_GT(f.table->contentOffset().y, releasedAt + 500);
    EXPECT_LT(f.table->contentOffset().y, releasedAt + 700);
    EXPECT_EQ(defaultTimerFired, 1);  // the waiting timer fired once the scrolling stopped
}

}  // namespace
