/*
 * Shows alert views through the shared application's alert window and checks the overlay they put
 * on screen. The overlay is a dimming layer the size of the key window, with a centred box holding
 * the title, the message, an optional text field and the buttons. The fixture builds a key window
 * whose only subview counts touches, so tests can show that the app's window receives nothing
 * while an alert is up and gets its touches back afterwards. Taps are sent to the alert window as
 * a begin and an end at one screen point. Geometry is compared in screen coordinates, and every
 * button answer is appended to taps_.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/AlertOverlayView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace {

using ui::AlertView;
using ui::Application;
using ui::Point;
using ui::Rect;

// Counts what reaches it, to show which touches the app's window still gets.
class TouchCounter : public ui::View {
public:
    using View::View;
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++began; }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { ++ended; }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { ++cancelled; }
    int began = 0, ended = 0, cancelled = 0;
};

class AlertOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting first drops any alerts and windows left by an earlier test, before the screen
        // size and the key window are set.
        Application::resetSharedApplication();
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
        window_ = ui::Window::create();
        // The counter covers the whole window, so every touch that reaches the window lands on it.
        app_ = std::make_shared<TouchCounter>(window_->bounds());
        window_->addSubview(app_);
        window_->makeKeyAndVisible();
    }
    void TearDown() override { Application::resetSharedApplication(); }

    // Null when no alert is on screen; tests use this to see that the alert window has been torn
    // down.
    static std::shared_ptr<ui::Window> alertWindow() { return Application::sharedApplication().alertWindow(); }

    // A finger's tap at a point of the screen, as the window host delivers it while an alert shows.
    static void tapScreen(Point p) {
        auto target = alertWindow();
        // An ASSERT inside a helper returns only from the helper, so a missing alert window skips
        // the touches but the calling test goes on.
        ASSERT_TRUE(target);
        target->sendTouchBegan(p);
        target->sendTouchEnded(p);
    }
    static Point centreOnScreen(const std::shared_ptr<ui::View>& view) {
        const Rect b = view->bounds();
        // Converting to the null view gives screen coordinates.
        return view->convertPointToView({b.midX(), b.midY()}, nullptr);
    }
    static Rect frameOnScreen(const std::shared_ptr<ui::View>& view) {
        return view->convertRectToView(view->bounds(), nullptr);
    }

    std::shared_ptr<AlertView> showAlert(std::optional<std::string> cancel, std::vector<std::string> others) {
        auto alert = AlertView::initWithTitle("Title", "A message", {}, std::move(cancel), std::move(others));
        // Every answer, whichever button gave it, is recorded in taps_ in the order it comes.
        alert->setTapCallback([this](AlertView&, long index) { taps_.push_back(index); });
        alert->show();
        return alert;
    }

    testsupport::VirtualMainLoop main_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<TouchCounter> app_;
    std::vector<long> taps_;
};

TEST_F(AlertOverlay, aShownAlertDimsTheScreenAndCentresItsBox) {
    auto alert = showAlert("Cancel", {"OK"});
    auto overlay = alert->overlayView();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(alertWindow());
    EXPECT_EQ(overlay->superview(), alertWindow());
    // The dimming overlay covers exactly the key window's bounds.
    EXPECT_EQ(frameOnScreen(overlay), Application::sharedApplication().keyWindow()->bounds());
    ASSERT_TRUE(overlay->backgroundColor());
    // A background that is 40 percent opaque gives the dim.
    EXPECT_EQ(overlay->backgroundColor()->alpha, 0.4);

    const Rect box = frameOnScreen(overlay->box());
    EXPECT_EQ(box.width(), ui::AlertOverlayView::kBoxWidth);
    // 160 by 284 is the expected centre of the screen, checked to within half a point to allow for
    // rounding of the box origin.
    EXPECT_NEAR(box.midX(), 160, 0.5);
    EXPECT_NEAR(box.midY(), 284, 0.5);
    EXPECT_EQ(overlay->titleLabel()->text(), std::optional<std::string>("Title"));
    EXPECT_TRUE(overlay->titleLabel()->font().bold);
    EXPECT_EQ(overlay->messageLabel()->text(), std::optional<std::string>("A message"));
    // The 0.01 allowance lets the message start exactly where the title ends.
    EXPECT_LT(frameOnScreen(overlay->titleLabel()).maxY(), frameOnScreen(overlay->messageLabel()).minY() + 0.01);
    EXPECT_LE(frameOnScreen(overlay->messageLabel()).maxY(), frameOnScreen(overlay->buttonAtIndex(0)).minY());

    // It fades in over the screen; the model is there at once.
    EXPECT_EQ(overlay->alpha(), 1);
    // At the current time the presentation is still fully transparent, and 250 ms later it is
    // fully opaque.
    EXPECT_EQ(overlay->presentationAlpha(main_.loop().now()), 0);
    EXPECT_EQ(overlay->presentationAlpha(main_.loop().now() + ns::millis(250)), 1);
}

TEST_F(AlertOverlay, twoButtonsSitSideBySideOthersStackWithTheCancelButtonBoldAndLast) {
    const struct Case {
        const char* name;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        std::vector<long> leftToRight;  // one row
        std::vector<long> topToBottom;  // one column
    } cases[] = {
        {"cancel and one other", "No", {"Yes"}, {0, 1}, {}},
        {"two others", std::nullopt, {"A", "B"}, {0, 1}, {}},
        {"one button", "Okay", {}, {}, {0}},
        {"rating prompt", "No, Thanks", {"Rate Clipvora", "Remind me later"}, {}, {1, 2, 0}},
        {"three others", std::nullopt, {"A", "B", "C"}, {}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        // Each case resets the application so the previous case's alert is gone before this one is
        // shown.
        Application::resetSharedApplication();
        auto alert = showAlert(c.cancel, c.others);
        auto overlay = alert->overlayView();
        const Rect box = frameOnScreen(overlay->box());
        // Each case fills exactly one of the two orders; an empty leftToRight selects the stacked
        // checks.
        const auto& order = c.leftToRight.empty() ? c.topToBottom : c.leftToRight;
        for (std::size_t i = 0; i < order.size(); ++i) {
            const Rect f = frameOnScreen(overlay->buttonAtIndex(order[i]));
            EXPECT_EQ(f.height(), ui::AlertOverlayView::kButtonHeight) << c.name;
            if (!c.leftToRight.empty()) {
                // Side by side, each of the two buttons takes half the box and sits at the box
                // bottom, the i-th starting i widths from the left edge.
                EXPECT_EQ(f.width(), box.width() / 2) << c.name;
                EXPECT_EQ(f.minX(), box.minX() + f.width() * static_cast<double>(i)) << c.name;
                EXPECT_EQ(f.maxY(), box.maxY()) << c.name;
            } else {
                EXPECT_EQ(f.width(), box.width()) << c.name;
                const double rowsBelow = static_cast<double>(order.size() - 1 - i);
                // Stacked, the last entry in order sits at the box bottom and each earlier one
                // sits a button height higher. For the rating prompt {1, 2, 0}, button 1 has two
                // rows below it, so its maxY is box.maxY minus twice kButtonHeight, and the cancel
                // button 0 ends at box.maxY.
                EXPECT_EQ(f.maxY(), box.maxY() - rowsBelow * f.height()) << c.name;
            }
        }
        for (long i = 0; i < alert->numberOfButtons(); ++i) {
            auto button = overlay->buttonAtIndex(i);
            EXPECT_EQ(button->currentTitle(), alert->buttonTitleAtIndex(i)) << c.name;
            // Only the cancel button's title is bold. With no cancel button, cancelButtonIndex is
            // -1 and no button matches it.
            EXPECT_EQ(button->titleFont().bold, i == alert->cancelButtonIndex()) << c.name << " button " << i;
        }
    }
}

TEST_F(AlertOverlay, aTapOnAButtonAnswersWithItsIndexAndTheAppsWindowGetsNoTouch) {
    // A finger already on the app lets go when the alert comes.
    window_->sendTouchBegan({100, 100});
    auto alert = showAlert("No, Thanks", {"Rate Clipvora", "Remind me later"});
    // Showing the alert cancels the touch that was already down on the app's window.
    EXPECT_EQ(app_->cancelled, 1);
    EXPECT_FALSE(window_->hasActiveTouch());

    auto overlay = alert->overlayView();
    // The dimmed screen and the box around the buttons answer nothing.
    tapScreen({10, 10});
    // The title label's origin lies inside the box but on no button.
    tapScreen(frameOnScreen(overlay->titleLabel()).origin);
    EXPECT_TRUE(taps_.empty());
    EXPECT_TRUE(alert->isVisible());

    // Index 2 is the second of the other buttons, because the cancel button takes index 0.
    tapScreen(centreOnScreen(overlay->buttonAtIndex(2)));
    EXPECT_EQ(taps_, (std::vector<long>{2}));
    EXPECT_FALSE(alert->isVisible());
    // Once the last alert is dismissed, both the alert window and the overlay are released.
    EXPECT_FALSE(alertWindow());
    EXPECT_FALSE(alert->overlayView());
    EXPECT_EQ(app_->began, 1);
    // began still counts only the touch from before the alert, and ended stays 0 because that
    // touch was cancelled rather than ended.
    EXPECT_EQ(app_->ended, 0);

    // Gone, the alert gives the touches back.
    window_->sendTouchBegan({100, 100});
    window_->sendTouchEnded({100, 100});
    EXPECT_EQ(app_->ended, 1);
}

TEST_F(AlertOverlay, aFingerThatLeavesTheButtonBeforeLiftingAnswersNothing) {
    auto alert = showAlert("Cancel", {"OK"});
    auto button = alert->overlayView()->buttonAtIndex(1);
    const Point p = centreOnScreen(button);
    alertWindow()->sendTouchBegan(p);
    // The button highlights on touch down, before any answer is given.
    EXPECT_TRUE(button->isHighlighted());
    alertWindow()->sendTouchMoved({p.x, p.y - 200});
    // Lifting 200 points above the button answers nothing and leaves the alert up.
    alertWindow()->sendTouchEnded({p.x, p.y - 200});
    EXPECT_TRUE(taps_.empty());
    EXPECT_TRUE(alert->isVisible());
}

TEST_F(AlertOverlay, theNewestAlertShowsAndTheOneBelowComesBackWhenItGoes) {
    auto first = showAlert("First", {});
    auto second = showAlert("Second", {});
    // Only the newest alert's overlay is in the alert window, while the first alert waits unshown.
    ASSERT_EQ(alertWindow()->subviews().size(), 1u);
    EXPECT_EQ(alertWindow()->subviews().front(), second->overlayView());

    tapScreen(centreOnScreen(second->overlayView()->buttonAtIndex(0)));
    ASSERT_TRUE(alertWindow());
    ASSERT_EQ(alertWindow()->subviews().size(), 1u);
    // Answering the second alert puts the first alert's overlay back in the same window.
    EXPECT_EQ(alertWindow()->subviews().front(), first->overlayView());

    first->dismissWithClickedButtonIndex(-1, false);
    EXPECT_FALSE(alertWindow());
    // Dismissing in code with index -1 adds nothing to taps_, which still holds only the second
    // alert's answer.
    EXPECT_EQ(taps_, (std::vector<long>{0}));
}

TEST_F(AlertOverlay, theTextFieldTakesTheKeyboardAndOkFollowsItsText) {
    auto alert = AlertView::initWithTitle("Please input the new name", "", {}, "Cancel", {});
    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    alert->addButtonWithTitle("OK");
    alert->setTapCallback([this](AlertView&, long index) { taps_.push_back(index); });
    alert->show();
    // As the prompts do: the enable rule comes after the alert is on screen.
    alert->setShouldEnableFirstOtherButtonCallback([](AlertView& a) { return !a.textFieldAtIndex(0)->text().empty(); });
    auto overlay = alert->overlayView();
    auto field = alert->textFieldAtIndex(0);
    auto ok = overlay->buttonAtIndex(1);

    // The text field sits inside the box and becomes first responder as soon as the alert shows.
    EXPECT_EQ(field->superview(), overlay->box());
    EXPECT_EQ(alertWindow()->firstResponder(), field);
    EXPECT_GT(frameOnScreen(field).minY(), frameOnScreen(overlay->titleLabel()).maxY());
    EXPECT_LT(frameOnScreen(field).maxY(), frameOnScreen(ok).minY());
    // The enable rule, although set after show, already disables OK for the empty field.
    EXPECT_FALSE(ok->isEnabled());

    // Return with nothing typed does nothing; a tap on the disabled button neither.
    alertWindow()->sendText("\n");
    tapScreen(centreOnScreen(ok));
    EXPECT_TRUE(taps_.empty());

    alertWindow()->sendText("h\xC3\xA9");  // "hé"
    // One typed character enables OK without any further call.
    EXPECT_TRUE(ok->isEnabled());
    alertWindow()->sendDeleteBackward();
    // Delete backward removes the whole last character, not just its last byte.
    EXPECT_EQ(field->text(), "h");
    alertWindow()->sendText("oliday");
    EXPECT_EQ(field->text(), "holiday");

    // Return with text in the field answers as a tap on OK at index 1, dismisses the alert and
    // gives up the keyboard.
    alertWindow()->sendText("\n");
    EXPECT_EQ(taps_, (std::vector<long>{1}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(AlertOverlay, aLongMessageIsCutShortSoTheButtonsStayOnScreen) {
    // A 20000-character message, far taller than the screen.
    auto alert = AlertView::initWithTitle("Title", std::string(20000, 'x'), {}, "Okay");
    alert->show();
    const Rect box = frameOnScreen(alert->overlayView()->box());
    // The box and its bottom button must stay within 0 to 568 vertically, the extent of the screen
    // here.
    EXPECT_GE(box.minY(), 0);
    EXPECT_LE(box.maxY(), 568);
    EXPECT_LE(frameOnScreen(alert->overlayView()->buttonAtIndex(0)).maxY(), 568);
}

}  // namespace
