/*
 * Tests the convenience call that builds and shows an alert in one step from a title, a message, a
 * style, a cancel title, other titles and a tap callback. The callback receives the tapped index
 * while the alert is still visible, and draining the main loop completes the dismissal.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/AlertViewBlocks.h"
#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"

namespace {

class AlertBlocks : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::resetSharedApplication(); }
    void TearDown() override { ui::Application::resetSharedApplication(); }
    testsupport::VirtualMainLoop main;
};

TEST_F(AlertBlocks, showsEveryTitleInOrderAndHearsTheTappedIndexBeforeTheDismissal) {
    std::vector<long> taps;
    std::vector<bool> visibleAtTap;
    auto alert = ui::showAlertWithTitle("T", "M", ui::AlertViewStyle::PlainTextInput, "Cancel", {"A", "B", "C"},
                                        [&](ui::AlertView& a, long index) {
                                            taps.push_back(index);
                                            visibleAtTap.push_back(a.isVisible());
                                        });
    // The alert is already on screen when the call returns.
    ASSERT_EQ(ui::Application::sharedApplication().visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::Application::sharedApplication().visibleAlerts().front(), alert);
    EXPECT_EQ(alert->alertViewStyle(), ui::AlertViewStyle::PlainTextInput);
    EXPECT_TRUE(alert->textFieldAtIndex(0));
    const std::vector<std::string> expected = {"Cancel", "A", "B", "C"};
    ASSERT_EQ(alert->numberOfButtons(), 4);
    // The cancel title comes first, followed by the other titles in the order they were given.
    for (long i = 0; i < 4; ++i) EXPECT_EQ(alert->buttonTitleAtIndex(i), expected[static_cast<std::size_t>(i)]);
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);

    alert->textFieldAtIndex(0)->setText("x");
    EXPECT_TRUE(alert->tapButtonAtIndex(3));
    // Draining runs the dismissal that the tap queued.
    main.drain();
    EXPECT_EQ(taps, std::vector<long>{3});
    // The alert was still visible when the callback ran.
    EXPECT_EQ(visibleAtTap, std::vector<bool>{true});
    EXPECT_TRUE(ui::Application::sharedApplication().visibleAlerts().empty());
}

TEST_F(AlertBlocks, withoutOtherTitlesOnlyTheCancelButtonShows) {
    // No title, no message, no other titles and an empty callback are all accepted.
    auto alert = ui::showAlertWithTitle(std::nullopt, std::nullopt, ui::AlertViewStyle::Default, "Close", {}, {});
    EXPECT_EQ(alert->numberOfButtons(), 1);
    // With no other titles there is no first other button, so its index is -1.
    EXPECT_EQ(alert->firstOtherButtonIndex(), -1);
    EXPECT_TRUE(alert->tapButtonAtIndex(0));
    main.drain();
    EXPECT_TRUE(ui::Application::sharedApplication().visibleAlerts().empty());
}

}  // namespace
