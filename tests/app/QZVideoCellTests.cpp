/*
 * Tests for the feed's video card cell: its views' frames follow the main screen's width, the
 * order and look of its views, pictures shared between cells, and a record that reaches the views
 * only at the next layout. Each test builds cells through makeCell, which sets the global screen
 * size before the cell exists, and TearDown puts the default size back. Each test also gets a
 * temporary directory named by an environment variable, and a virtual main loop that is drained to
 * run queued work.
 */
#include <gtest/gtest.h>

#include <memory>

#include "app/QZVideoCell.h"
#include "app/UIColor+Hex.h"
#include "app/VideoModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "tests/support/TestSupport.h"

namespace {

class QZVideoCellTest : public ::testing::Test {
protected:
    // The main screen's size is shared by every test, so restoring it stops one test's width from
    // leaking into the next.
    void TearDown() override { ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize); }

    // The cell is built only after the screen size is set. Its height is width × 19/32, so 320
    // gives 190, the row height the feed tests use.
    std::shared_ptr<QZVideoCell> makeCell(double screenWidth) {
        ui::Screen::mainScreen().setSize({screenWidth, 667});
        auto cell = QZVideoCell::initWithStyle(ui::TableViewCellStyle::Default, "VideoCell");
        cell->setFrame({0, 0, screenWidth, screenWidth * 19 / 32});
        return cell;
    }

    // Members initialise in declaration order, so the directory exists before homeEnv_ points the
    // variable at it.
    testsupport::TempDir home_;
    testsupport::ScopedEnv homeEnv_{"CLIPVORA_HOME", home_.str()};
    testsupport::VirtualMainLoop loop_;
};

TEST_F(QZVideoCellTest, cardGeometryFollowsTheScreenWidth) {
    struct Case {
        double width;
        double cardHeight;
    };
    // Both card heights equal the cell's height from makeCell less 10 points: 320 × 19/32 − 10 =
    // 180 and 375 × 19/32 − 10 = 212.65625.
    for (const Case c : {Case{320, 180}, Case{375, 212.65625}}) {
        SCOPED_TRACE(c.width);
        auto cell = makeCell(c.width);
        EXPECT_EQ(cell->backView()->frame(), (ui::Rect{0, 0, c.width, c.cardHeight}));
        EXPECT_EQ(cell->imgView()->frame(), (ui::Rect{0, 0, c.width, c.cardHeight}));
        // The cover's shadow would take the card's rectangle.
        EXPECT_EQ(cell->imgView()->layer()->shadowPath(), (ui::RoundedRectPath{{0, 0, c.width, c.cardHeight}}));
        // The title is inset 15 points on each side, hence width − 30, and sits 33 points high at
        // the card's top.
        EXPECT_EQ(cell->titleLabel()->frame(), (ui::Rect{15, 0, c.width - 30, 33}));
        // The play button is its image's size in points (the "@2x" file counts two pixels a point).
        const ui::Size b = cell->playBtn()->backgroundImageForState(ui::ControlStateBits::Normal)->size();
        EXPECT_EQ(b, (ui::Size{60, 60}));
        // The button is centred on the card: at width 320 that puts it at x = 130, y = 60.
        EXPECT_EQ(cell->playBtn()->frame(),
                  (ui::Rect{(c.width - 60) * 0.5, (c.cardHeight - 60) * 0.5, 60, 60}));
        EXPECT_EQ(cell->backView()->superview(), cell->contentView());
    }
}

TEST_F(QZVideoCellTest, viewsStackCoverThenButtonThenTitleWithTheirLook) {
    auto cell = makeCell(320);
    const auto& subviews = cell->backView()->subviews();
    // Subviews are ordered back to front, so the title draws over the button and the button over
    // the cover.
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], cell->imgView());
    EXPECT_EQ(subviews[1], cell->playBtn());
    EXPECT_EQ(subviews[2], cell->titleLabel());

    // The grey background is what shows wherever the aspect-fit picture leaves the card uncovered.
    EXPECT_EQ(cell->imgView()->backgroundColor(), UIColor::hexStringToColor("#dbdbdb"));
    EXPECT_TRUE(cell->imgView()->clipsToBounds());
    EXPECT_EQ(cell->imgView()->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_EQ(cell->playBtn()->buttonType(), ui::ButtonType::Custom);
    EXPECT_EQ(cell->titleLabel()->textColor(), ui::Color::whiteColor());
    EXPECT_EQ(cell->titleLabel()->font(), ui::Font::systemFontOfSize(17));
    EXPECT_TRUE(cell->titleLabel()->adjustsFontSizeToFitWidth());
}

// A screen of new cards decodes the bundle's pictures once, not once a card.
TEST_F(QZVideoCellTest, cardsShareTheBundlePictures) {
    // Both cells have the same width, so any difference in their pictures can come only from
    // separate decoding.
    auto first = makeCell(320);
    auto second = makeCell(320);
    ASSERT_TRUE(first->imgView()->image() && !first->imgView()->image()->isEmpty());
    EXPECT_EQ(first->imgView()->image(), second->imgView()->image());
    const auto button = [](const QZVideoCell& cell) { return cell.playBtn()->backgroundImageForState(ui::ControlStateBits::Normal); };
    ASSERT_TRUE(button(*first));
    EXPECT_EQ(button(*first), button(*second));
}

TEST_F(QZVideoCellTest, aCardWithoutARecordKeepsItsLogoAndNoTitle) {
    auto cell = makeCell(320);
    const auto logo = cell->imgView()->image();
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->isEmpty());
    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    // Draining runs any work that layout queued on the loop, so the check sees its final effect.
    loop_.drain();
    EXPECT_EQ(cell->imgView()->image(), logo);
    EXPECT_EQ(cell->titleLabel()->text(), std::nullopt);
}

TEST_F(QZVideoCellTest, aRecordShowsAtTheNextLayoutAndAMissingCoverEmptiesTheImage) {
    auto cell = makeCell(320);
    auto record = std::make_shared<VideoModel>();
    record->setTitle("第一条");
    cell->setModel(record);
    EXPECT_EQ(cell->titleLabel()->text(), std::nullopt);  // setting the record alone changes nothing

    cell->setNeedsLayout();
    cell->layoutIfNeeded();
    loop_.drain();
    EXPECT_EQ(cell->titleLabel()->text(), std::optional<std::string>("第一条"));
    // The record has no cover, so after layout the logo placeholder is replaced by no picture at
    // all.
    EXPECT_EQ(cell->imgView()->image(), nullptr);
}

}  // namespace
