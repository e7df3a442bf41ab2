/*
 * Tests the feed screen's controller against a local feed server, through a fixture that shows the
 * screen in a window and drives a run loop. A test starts the server, optionally with an entry
 * count, may set the offsets the controller would otherwise draw at random, shows the screen and
 * waits for the first page. It then works the refresh header and footer, or scrolls and touches
 * the window, and checks the list, the table's rows, the ads and the reused cells. The helpers
 * below wait for the list to reach a size, so a page that never arrives fails on the wait.
 */
#include <gtest/gtest.h>

#include "app/Config.h"
#include "app/QZVideoCell.h"
#include "app/VideoModel.h"
#include "platform/sdk/ads/BannerView.h"
#include "platform/sdk/ads/Interstitial.h"
#include "platform/sdk/refresh/RefreshFooter.h"
#include "platform/sdk/refresh/RefreshHeader.h"
#include "platform/ui/Button.h"
#include "tests/app/FeedScreenFixture.h"
#include "tools/feedserver/Catalogue.h"

namespace {

using feedserver::Catalogue;

class ViewControllerTest : public feedtest::FeedScreenFixture {
protected:
    // Shows the screen and waits for its first page.
    std::shared_ptr<ViewController> showFirstPage() {
        auto vc = showScreen();
        waitFor([&] { return !vc->dataSource().empty(); });
        return vc;
    }
    // Starts a load more from the footer, lets the controls settle and waits for the whole list,
    // not the new page, to reach expectedCount.
    void pullUp(const std::shared_ptr<ViewController>& vc, std::size_t expectedCount) {
        vc->footer()->beginRefreshing();
        settleControls();
        waitFor([&] { return vc->dataSource().size() == expectedCount; });
    }
    // A record without a title reads as an empty string, so it compares unequal to any catalogue
    // title.
    static std::string titleAt(const std::shared_ptr<ViewController>& vc, std::size_t i) {
        return vc->dataSource().at(i)->title().value_or("");
    }
};

// Reading view runs the set-up. The server is running, so an empty list after a second of the loop
// shows that no page was asked for.
TEST_F(ViewControllerTest, setUpBuildsTheTableControlsAdsAndBannerButAsksForNothing) {
    startServer();
    auto vc = ViewController::init();
    auto view = vc->view();  // runs the set-up

    EXPECT_EQ(vc->title(), std::optional<std::string>("Clipvora"));
    ASSERT_EQ(view->subviews().size(), 2u);
    EXPECT_EQ(view->subviews()[0], vc->table());
    EXPECT_EQ(view->subviews()[1], vc->bannerAd());
    EXPECT_EQ(vc->table()->separatorStyle(), ui::TableViewCellSeparatorStyle::None);
    EXPECT_EQ(vc->header()->superview(), vc->table());
    EXPECT_EQ(vc->footer()->superview(), vc->table());
    EXPECT_TRUE(vc->header()->automaticallyChangeAlpha());

    // The banner lies on the bottom edge and the table ends where it begins.
    const ui::Rect b = view->bounds();
    // The banner is 50 high on the bottom edge: for a view 667 high it starts at 617 and the table
    // is 617 tall.
    EXPECT_EQ(vc->bannerAd()->frame(), (ui::Rect{0, b.height() - 50, b.width(), 50}));
    EXPECT_EQ(vc->table()->frame(), (ui::Rect{0, 0, b.width(), b.height() - 50}));
    EXPECT_EQ(vc->bannerAd()->adUnitID(), Config::d()->adUnitIdBanner());
    EXPECT_EQ(vc->bannerAd()->rootViewController(), vc);
    vc->toggleBannerAd(false);  // a second call adds nothing
    EXPECT_EQ(view->subviews().size(), 2u);
    // The table keeps its shortened height after the second toggle.
    EXPECT_EQ(vc->table()->frame().height(), b.height() - 50);

    ASSERT_TRUE(vc->interstitialAd());
    EXPECT_EQ(vc->interstitialAd()->adUnitID(), Config::d()->adUnitIdInterstitial());
    EXPECT_EQ(vc->interstitialAd()->delegate(), vc);

    loop_.advance(ns::seconds(1));
    EXPECT_TRUE(vc->dataSource().empty());
    EXPECT_EQ(vc->startPos(), 0);
}

TEST_F(ViewControllerTest, theFirstShowingAsksForAPageAtARandomOffsetBelowFiveThousand) {
    startServer();
    auto vc = showFirstPage();
    EXPECT_GE(vc->startPos(), 0);
    EXPECT_LT(vc->startPos(), 5000);
    ASSERT_EQ(vc->dataSource().size(), 10u);
    EXPECT_EQ(titleAt(vc, 0), Catalogue::title(static_cast<std::size_t>(vc->startPos())));
    EXPECT_EQ(vc->table()->numberOfRowsInSection(0), 10);
    // The controller builds the same address the server gives for an offset.
    EXPECT_EQ(ViewController::pageURLString(1234), server_->pageUrl(1234));
}

TEST_F(ViewControllerTest, loadMoreStepsInTensFromTheRefreshOffsetAndRepeatsAShortPage) {
    struct Case {
        std::size_t entries;
        std::size_t secondPage;  // records the first load more brings
        long long thirdOffset;   // where the next load more asks
        std::size_t thirdPage;
    };
    // 5010 entries: full pages, so 1244 then 1254. 1251 entries: the page at 1244 holds 7, so
    // the next load more asks 1244 again and appends those records a second time.
    for (const Case c : {Case{5010, 10, 1254, 10}, Case{1251, 7, 1244, 7}}) {
        SCOPED_TRACE(c.entries);
        // The first case serves 5010 entries and the second 1251. Setting the next offset to 1234
        // replaces the random draw, and the last recorded bound shows that the draw was still
        // asked below 5000.
        startServer(c.entries);
        fixOffsets({1234});
        auto vc = showFirstPage();
        ASSERT_EQ(vc->startPos(), 1234);
        ASSERT_EQ(upperBounds_.back(), 5000u);

        // A load more asks for startPos plus 10, so with a start of 1234 the eleventh record is
        // catalogue entry 1244.
        pullUp(vc, 10 + c.secondPage);
        EXPECT_EQ(titleAt(vc, 10), Catalogue::title(1244));
        pullUp(vc, 10 + c.secondPage + c.thirdPage);
        EXPECT_EQ(titleAt(vc, 10 + c.secondPage), Catalogue::title(static_cast<std::size_t>(c.thirdOffset)));
        // The table's row count follows the list after each append, duplicates included.
        EXPECT_EQ(vc->table()->numberOfRowsInSection(0), static_cast<long>(vc->dataSource().size()));
    }
}

TEST_F(ViewControllerTest, aRefreshReplacesTheListFromANewOffsetAndLoadMoreAppends) {
    startServer();
    // The first showing takes 1234 and the header refresh takes 777, so the refresh starts from a
    // new offset and not from the old one.
    fixOffsets({1234, 777});
    auto vc = showFirstPage();
    pullUp(vc, 20);

    vc->header()->beginRefreshing();
    settleControls();
    waitFor([&] { return titleAt(vc, 0) == Catalogue::title(777); });
    EXPECT_EQ(vc->startPos(), 777);
    EXPECT_FALSE(vc->header()->isRefreshing());
    // Ten rows, not twenty: a refresh replaces the list rather than appending to it.
    EXPECT_EQ(vc->table()->numberOfRowsInSection(0), 10);
}

TEST_F(ViewControllerTest, theFooterGoesBackToIdleBeforeItsPageArrives) {
    startServer();
    auto vc = showFirstPage();
    // Each answer is held back 300 ms, so the footer has settled to Idle while the list still
    // holds its first ten records.
    server_->setFault(feedserver::Fault::Slow, std::chrono::milliseconds(300));
    vc->footer()->beginRefreshing();
    settleControls();
    EXPECT_EQ(vc->footer()->state(), sdk::RefreshState::Idle);
    EXPECT_EQ(vc->dataSource().size(), 10u);  // the page is still on its way
    waitFor([&] { return vc->dataSource().size() == 20; });
}

TEST_F(ViewControllerTest, aFailedRefreshEmptiesTheTableHidesTheFooterAndTheNextShowingAsksAgain) {
    startServer();
    auto vc = showFirstPage();
    EXPECT_FALSE(vc->footer()->isHidden());

    // A failing refresh clears the list, not just the fresh page, and hides the footer so no load
    // more can follow.
    server_->setFault(feedserver::Fault::ServerError);
    vc->header()->beginRefreshing();
    settleControls();
    waitFor([&] { return vc->dataSource().empty(); });
    EXPECT_EQ(vc->table()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(vc->footer()->isHidden());
    EXPECT_FALSE(vc->header()->isRefreshing());

    server_->setFault(feedserver::Fault::None);
    // An empty list makes loadData ask again. With the fault cleared, that request brings ten
    // records and shows the footer.
    vc->loadData();
    waitFor([&] { return vc->dataSource().size() == 10; });
    EXPECT_FALSE(vc->footer()->isHidden());
    vc->loadData();  // a list that is not empty asks for nothing
    loop_.drain();
}

TEST_F(ViewControllerTest, rowHeightFollowsTheScreenWidthNotTheTable) {
    struct Case {
        double screenWidth, rowHeight;
    };
    // Height is 0.59375 of the screen width: 320 gives 190 and 375 gives 222.65625. The table
    // frame 100 wide is ignored, and row 7 gets the same height as row 0.
    for (const Case c : {Case{320, 190}, Case{375, 222.65625}}) {
        ui::Screen::mainScreen().setSize({c.screenWidth, 667});
        auto vc = ViewController::init();
        auto& table = *vc->table();
        table.setFrame({0, 0, 100, 300});
        EXPECT_EQ(vc->heightForRowAtIndexPath(table, {0, 0}), std::optional<double>(c.rowHeight));
        EXPECT_EQ(vc->heightForRowAtIndexPath(table, {0, 7}), std::optional<double>(c.rowHeight));
    }
}

TEST_F(ViewControllerTest, reusedCardsShowTheirRowsRecordWithOneTapTargetAndNeverReadPastTheList) {
    startServer();
    auto vc = showFirstPage();
    auto table = vc->table();
    // Scrolling past several rows sends their cards back to be reused further down.
    table->setContentOffset({0, 6 * ViewController::rowHeight()});
    // Laying out after the scroll reuses the cards of rows scrolled away. Each visible card must
    // show its own row's record, tag and single play target.
    window_->layoutIfNeeded();
    const auto cells = table->visibleCells();
    ASSERT_FALSE(cells.empty());
    for (const auto& base : cells) {
        auto cell = std::dynamic_pointer_cast<QZVideoCell>(base);
        ASSERT_TRUE(cell);
        const long row = table->indexPathForCell(cell.get())->row;
        SCOPED_TRACE(row);
        EXPECT_EQ(cell->model(), vc->dataSource()[static_cast<std::size_t>(row)]);
        EXPECT_EQ(cell->titleLabel()->text(), vc->dataSource()[static_cast<std::size_t>(row)]->title());
        EXPECT_EQ(cell->playBtn()->tag(), row);
        EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
        EXPECT_EQ(cell->playBtn()->targetCount(), 1u);
        EXPECT_EQ(cell->playBtn()->eventsForTarget(
                      vc.get(), ui::Control::actionName(&ViewController::startPlayVideo)),
                  ui::ControlEvent::TouchUpInside);
    }

    // The list may shrink a turn before the table reloads; such a row gets an empty card.
    auto stale = std::dynamic_pointer_cast<QZVideoCell>(vc->cellForRowAtIndexPath(*table, {0, 99}));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->model(), nullptr);
    EXPECT_EQ(stale->playBtn()->tag(), 99);
}

TEST_F(ViewControllerTest, tappingACardOutsideItsPlayButtonLeavesNoSelection) {
    startServer();
    auto vc = showFirstPage();
    auto cell = std::dynamic_pointer_cast<QZVideoCell>(vc->table()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // (20, 120) inside the card's back view, converted to window coordinates. The touch begins and
    // ends 50 ms apart there, away from the play button.
    const ui::Point inCard = cell->backView()->convertPointToView({20, 120}, nullptr);
    window_->sendTouchBegan(inCard);
    loop_.advance(ns::millis(50));
    window_->sendTouchEnded(inCard);
    loop_.drain();
    EXPECT_EQ(vc->table()->indexPathForSelectedRow(), std::nullopt);
}

}  // namespace
