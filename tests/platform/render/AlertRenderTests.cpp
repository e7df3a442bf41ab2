/*
 * Draws alerts over a white window at scale 2 and checks chosen pixels: the dimmed backdrop, the
 * box, its texts, the tinted buttons, the row hairlines, and a prompt's field with its caret and
 * clear button. The fixture resets the shared application before and after each test, so alerts
 * from one test do not stay into the next. Snapshots take a time on the virtual clock, so the
 * fully faded-in state is drawn by asking for a time kFadeInSeconds ahead, without running the
 * loop.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/render/Renderer.h"
#include "platform/render/TextMeasure.h"
#include "platform/ui/AlertOverlayView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/platform/render/RenderTestSupport.h"

namespace {

using rendertest::at;
using rendertest::near;

// A white phone screen with the application's alerts drawn over it.
class AlertDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::resetSharedApplication();
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
        ui::Application::sharedApplication().setTextMeasure(render::textMeasure());
        window_ = ui::Window::create();
        window_->setBackgroundColor(ui::Color::whiteColor());
        window_->makeKeyAndVisible();
    }
    void TearDown() override { ui::Application::resetSharedApplication(); }

    render::Bitmap shotAfterFadeIn() {
        // Asking for now plus the fade-in time gives the picture at full opacity.
        return renderer_.snapshot(*window_, 2, main_.clock().now() + ns::seconds(ui::AlertView::kFadeInSeconds));
    }
    // Gives the view's bounds in window coordinates, which the snapshot's pixels follow once
    // doubled.
    static ui::Rect onScreen(const std::shared_ptr<ui::View>& v) { return v->convertRectToView(v->bounds(), nullptr); }

    // How many pixels of a rectangle (in points) pass the test.
    static int count(const render::Bitmap& b, const ui::Rect& r, const std::function<bool(render::Rgba8)>& test) {
        int n = 0;
        // Points become pixels at scale 2 with truncation: a rect at (10, 10) of size 5 x 5 covers
        // pixels 20 to 29 each way, 100 pixels in all.
        for (int y = static_cast<int>(r.minY() * 2); y < static_cast<int>(r.maxY() * 2); ++y) {
            for (int x = static_cast<int>(r.minX() * 2); x < static_cast<int>(r.maxX() * 2); ++x) {
                n += test(b.pixel(x, y));
            }
        }
        return n;
    }
    static bool dark(render::Rgba8 p) { return p.r < 100 && p.g < 100 && p.b < 100; }
    static bool tint(render::Rgba8 p) { return p.b > 200 && p.r < 100; }

    testsupport::VirtualMainLoop main_;
    render::Renderer renderer_;
    std::shared_ptr<ui::Window> window_;
};

TEST_F(AlertDrawing, theRatingAlertDimsTheScreenAndShowsItsTextsAndButtonsInABox) {
    auto alert = ui::AlertView::initWithTitle(
        "Rate Clipvora",
        "If you enjoy using Clipvora, would you mind taking a moment to rate it? It won't take more than a "
        "minute. Thanks for your support!",
        {}, "No, Thanks", {"Rate Clipvora", "Remind me later"});
    const auto before = renderer_.snapshot(*window_, 2, main_.clock().now());
    alert->show();
    auto overlay = alert->overlayView();
    const ui::Rect box = onScreen(overlay->box());

    // Fading in: nothing of it shows at first.
    EXPECT_TRUE(near(renderer_.snapshot(*window_, 2, main_.clock().now()).pixel(20, 20), before.pixel(20, 20)));

    const auto shot = shotAfterFadeIn();
    // At 40% black over white, each channel is 255 × 0.6 = 153.
    EXPECT_TRUE(near(at(shot, 10, 10), {153, 153, 153, 255})) << "white under 40% black";
    EXPECT_TRUE(near(at(shot, box.minX() + 20, box.minY() + 6), {247, 247, 247, 255}));
    // The rounded corner leaves the box's top-left pixel showing the dimmed backdrop.
    EXPECT_TRUE(near(at(shot, box.minX() + 1, box.minY() + 1), {153, 153, 153, 255})) << "a rounded corner";

    // The texts are dark ink inside their labels, and the message wraps over several lines.
    EXPECT_GT(count(shot, onScreen(overlay->titleLabel()), dark), 100);
    const ui::Rect message = onScreen(overlay->messageLabel());
    EXPECT_GT(message.height(), 3 * 13);
    // Ink in the bottom 12 points shows that the wrapped message reaches the label's last line.
    EXPECT_GT(count(shot, {message.minX(), message.maxY() - 12, message.width(), 12}, dark), 50);

    // The buttons' titles are tinted, each in its own row; the cancel button's strokes are heavier.
    int ink[3] = {};
    // Index 0 is the cancel button; 1 and 2 follow the other titles in the order given.
    for (long i = 0; i < 3; ++i) ink[i] = count(shot, onScreen(overlay->buttonAtIndex(i)), tint);
    EXPECT_GT(ink[1], 100);
    EXPECT_GT(ink[2], 100);
    // Dividing by title length, 10 characters for "No, Thanks" and 13 for "Rate Clipvora",
    // compares ink per letter.
    EXPECT_GT(ink[0] / 10, ink[1] / 13) << "per letter, No, Thanks takes more ink than Rate Clipvora";
    // Hairlines part the rows.
    const ui::Rect remind = onScreen(overlay->buttonAtIndex(2));
    // Adding 0.25 points lands on the button's top pixel row, where a hairline is darker than the
    // box fill.
    EXPECT_LT(at(shot, remind.minX() + 5, remind.minY() + 0.25).r, 220);
}

TEST_F(AlertDrawing, aPromptsFieldShowsTheTypedTextTheCaretAndTheClearButton) {
    auto alert = ui::AlertView::initWithTitle("Please input the new name", "", {}, "Cancel", {"OK"});
    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    auto field = alert->textFieldAtIndex(0);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    alert->show();
    const ui::Rect f = onScreen(field);
    const auto empty = shotAfterFadeIn();
    EXPECT_TRUE(near(at(empty, f.maxX() - 6, f.midY()), rendertest::kWhite)) << "no clear button without text";
    // Insetting by one point keeps the field's border out of the count.
    EXPECT_EQ(count(empty, f.insetBy(1, 1), dark), 0);
    EXPECT_GT(count(empty, {f.minX(), f.minY(), 10, f.height()}, tint), 4) << "the caret at the start";

    field->insertText("holiday");
    const auto typed = shotAfterFadeIn();
    EXPECT_GT(count(typed, {f.minX(), f.minY(), 60, f.height()}, dark), 40);
    const ui::Rect clear = field->convertRectToView(field->clearButtonRect(), nullptr);
    // After typing, the clear button appears where white was before.
    EXPECT_LT(at(typed, clear.midX() - 4, clear.midY()).r, 200) << "the grey disc";
    EXPECT_EQ(count(typed, {f.minX(), f.minY(), 4, f.height()}, tint), 0) << "the caret moved on";
}

}  // namespace
