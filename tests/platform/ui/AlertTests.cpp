/*
 * Tests an alert's button numbering, the enable rule for its first other button together with a
 * text field, and the order in which three things run: the tap callback, main-queue work that
 * callback schedules, and the did-dismiss callback. Each test resets the shared application before
 * and after, so visible alerts do not leak from one test into the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"

namespace {

struct AlertFixture : ::testing::Test {
    testsupport::VirtualMainLoop main;
    void SetUp() override { ui::Application::resetSharedApplication(); }
    void TearDown() override { ui::Application::resetSharedApplication(); }
};

TEST_F(AlertFixture, buttonIndicesPutTheCancelButtonFirst) {
    struct Case {
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        // Expected cancel index, first other index and button count, where -1 means there is no
        // such button.
        long cancelIndex, firstOther, count;
    };
    const Case cases[] = {
        {"Cancel", {"OK"}, 0, 1, 2},
        {"Okay", {}, 0, -1, 1},
        {std::nullopt, {"A", "B"}, -1, 0, 2},
    };
    for (const auto& c : cases) {
        auto alert = ui::AlertView::initWithTitle("t", "m", {}, c.cancel, c.others);
        // The cancel button takes index 0 when present, which pushes the other buttons up by one.
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOther);
        EXPECT_EQ(alert->numberOfButtons(), c.count);
    }
}

TEST_F(AlertFixture, firstOtherButtonFollowsTheEnableCallbackAndTextField) {
    auto alert = ui::AlertView::initWithTitle("Please input the new name", "", {}, "Cancel", {"OK"});
    // Before the style is set, the alert has no text field at index 0.
    EXPECT_EQ(alert->textFieldAtIndex(0), nullptr);
    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    auto field = alert->textFieldAtIndex(0);
    ASSERT_NE(field, nullptr);
    // The plain text style adds exactly one field.
    EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);
    alert->setShouldEnableFirstOtherButtonCallback([](ui::AlertView& a) { return !a.textFieldAtIndex(0)->text().empty(); });
    std::vector<long> taps;
    alert->setTapCallback([&](ui::AlertView&, long i) { taps.push_back(i); });
    alert->show();

    // The rule is checked against the empty field, so OK starts out disabled.
    EXPECT_FALSE(alert->isFirstOtherButtonEnabled());
    EXPECT_FALSE(alert->tapButtonAtIndex(1));  // disabled: ignored, still shown
    EXPECT_TRUE(alert->isVisible());
    field->setText("n");
    // Setting the text in code updates the enabled state with no other call.
    EXPECT_TRUE(alert->isFirstOtherButtonEnabled());
    EXPECT_TRUE(alert->tapButtonAtIndex(1));
    EXPECT_EQ(taps, (std::vector<long>{1}));
    EXPECT_FALSE(alert->isVisible());
    // The answered alert leaves the shared application's list of visible alerts.
    EXPECT_TRUE(ui::Application::sharedApplication().visibleAlerts().empty());
}

TEST_F(AlertFixture, didDismissRunsOnTheMainQueueAfterWorkTheTapQueued) {
    auto alert = ui::AlertView::initWithTitle("t", std::nullopt, {}, "Cancel", {"OK"});
    std::vector<std::string> order;
    alert->setTapCallback([&](ui::AlertView&, long i) {
        order.push_back("tap " + std::to_string(i));
        ns::dispatch::mainAsync([&] { order.push_back("work"); });
    });
    alert->setDidDismissCallback([&](ui::AlertView&, long i) { order.push_back("dismissed " + std::to_string(i)); });
    alert->show();
    EXPECT_EQ(ui::Application::sharedApplication().visibleAlerts().size(), 1u);
    alert->tapButtonAtIndex(0);
    // The tap callback runs synchronously inside tapButtonAtIndex, while the dismissal waits for
    // the main queue.
    EXPECT_EQ(order, (std::vector<std::string>{"tap 0"}));
    main.drain();
    // The did-dismiss callback is queued behind the work that the tap callback put on the main
    // queue, so it runs after that work.
    EXPECT_EQ(order, (std::vector<std::string>{"tap 0", "work", "dismissed 0"}));
    // A second tap on a dismissed alert is refused.
    EXPECT_FALSE(alert->tapButtonAtIndex(0));  // answered once
}

}  // namespace
