/*
 * Tests control target-action dispatch, the translation of touches into control events, button
 * state images, and slider clamping and dragging. Targets are registered with an event mask, and
 * sending events calls each action whose mask overlaps them; adding the same pair twice counts
 * once. A touch on the window reaches a button as touch down, then as up inside or up outside
 * depending on where the finger lifts. A slider turns a drag into value changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace {

// Member functions with and without a control argument, each appending its name to log.
class Receiver {
public:
    std::vector<std::string> log;
    void up(ui::Button&) { log.push_back("up"); }
    void other(ui::Button&) { log.push_back("other"); }
    void slid(ui::Slider&) { log.push_back("slid"); }
    // The target-action API also accepts an action that takes no arguments.
    void bare() { log.push_back("bare"); }
};

TEST(TargetAction, masksSelectTheActionsAndDuplicatesCountOnce) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    auto receiver = std::make_shared<Receiver>();
    button->addTarget(receiver, &Receiver::up, ui::ControlEvent::TouchUpInside);
    button->addTarget(receiver, &Receiver::up, ui::ControlEvent::TouchUpInside);  // ignored
    button->addTarget(receiver, &Receiver::other, 448);  // up inside, up outside, cancel
    button->addTarget(receiver, &Receiver::bare, ui::ControlEvent::TouchDown);
    // Three pairs remain (up, other and bare), because the repeat of up was dropped.
    EXPECT_EQ(button->targetCount(), 3u);

    struct Case {
        ui::ControlEvents events;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {ui::ControlEvent::TouchUpInside, {"up", "other"}},
        {ui::ControlEvent::TouchUpOutside, {"other"}},
        {ui::ControlEvent::TouchCancel, {"other"}},
        {ui::ControlEvent::TouchDown, {"bare"}},
        {ui::ControlEvent::ValueChanged, {}},
    };
    for (const auto& c : cases) {
        receiver->log.clear();
        button->sendActionsForControlEvents(c.events);
        // ValueChanged overlaps no registered mask, so nothing runs.
        EXPECT_EQ(receiver->log, c.expected) << "events " << c.events;
    }

    // Removing the pair for one event leaves its other events.
    button->removeTarget(receiver, &Receiver::other, ui::ControlEvent::TouchCancel);
    receiver->log.clear();
    button->sendActionsForControlEvents(ui::ControlEvent::TouchCancel);
    EXPECT_TRUE(receiver->log.empty());
    button->sendActionsForControlEvents(ui::ControlEvent::TouchUpOutside);
    EXPECT_EQ(receiver->log, (std::vector<std::string>{"other"}));

    // Targets are not kept alive.
    receiver.reset();
    // With the receiver destroyed, this must return without calling into it.
    button->sendActionsForControlEvents(ui::ControlEvent::AllEvents);
}

TEST(TargetAction, touchesBecomeControlEvents) {
    testsupport::VirtualMainLoop main;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    auto button = ui::Button::buttonWithType();
    button->setFrame({10, 10, 40, 40});
    window->addSubview(button);
    std::vector<ui::ControlEvents> seen;
    for (ui::ControlEvents e : {ui::ControlEvent::TouchDown, ui::ControlEvent::TouchUpInside, ui::ControlEvent::TouchUpOutside}) {
        // The key is the vector's address and the name is the event number as text, so each event
        // makes a distinct target.
        button->addTarget(&seen, std::to_string(e), e, [&seen, e](ui::Control&) { seen.push_back(e); });
    }
    window->sendTouchBegan({20, 20});
    EXPECT_TRUE(button->isHighlighted());
    // Lifting at 25, 25 is still inside the 40-point button placed at 10, 10, which gives up
    // inside.
    window->sendTouchEnded({25, 25});
    window->sendTouchBegan({20, 20});
    window->sendTouchEnded({200, 300});  // far outside the slop
    EXPECT_EQ(seen, (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchDown, ui::ControlEvent::TouchUpInside,
                                                     ui::ControlEvent::TouchDown, ui::ControlEvent::TouchUpOutside}));
    // The highlight ends when the touch ends.
    EXPECT_FALSE(button->isHighlighted());
}

TEST(Button, stateImagesFallBackToSelectedThenNormal) {
    auto button = ui::Button::buttonWithType();
    auto normal = std::make_shared<ui::Image>(2, 2, std::vector<std::uint8_t>(16), 1);
    auto selected = std::make_shared<ui::Image>(4, 4, std::vector<std::uint8_t>(64), 2);
    button->setImage(normal, ui::ControlStateBits::Normal);
    button->setImage(selected, ui::ControlStateBits::Selected);
    EXPECT_EQ(button->currentImage(), normal);
    button->setHighlighted(true);
    // No highlighted image was set, so the highlighted state falls back to the normal image.
    EXPECT_EQ(button->currentImage(), normal);
    button->setSelected(true);
    EXPECT_EQ(button->currentImage(), selected);  // selected + highlighted falls back to selected
    button->sizeToFit();
    EXPECT_EQ(button->bounds().size, (ui::Size{2, 2}));
}

TEST(Slider, valuesAreClampedToTheRange) {
    struct Case {
        float min, max, set, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN clamps to the minimum, each infinity clamps to its nearer end, and 5 in the range 10 to
    // 20 becomes 10.
    const Case cases[] = {
        {0, 1, 0.5f, 0.5f}, {0, 1, -3, 0}, {0, 1, 7, 1}, {0, 120, 30, 30},
        {0, 120, inf, 120}, {0, 120, -inf, 0}, {0, 120, nan, 0}, {10, 20, 5, 10},
    };
    for (const auto& c : cases) {
        auto slider = ui::Slider::create({0, 0, 200, 40});
        slider->setMaximumValue(c.max);
        // The maximum is set first, so setting a minimum of 10 never meets the default maximum of
        // 1.
        slider->setMinimumValue(c.min);
        slider->setValue(c.set);
        EXPECT_EQ(slider->value(), c.expected) << c.min << ".." << c.max << " set " << c.set;
    }
    auto slider = ui::Slider::create();
    EXPECT_EQ(slider->minimumValue(), 0);
    EXPECT_EQ(slider->maximumValue(), 1);
    EXPECT_EQ(slider->value(), 0);
    slider->setValue(0.8f);
    slider->setMaximumValue(0.5f);  // the value follows a lower maximum
    EXPECT_EQ(slider->value(), 0.5f);
}

TEST(Slider, dragChangesTheValueContinuouslyAndAnimatedSetsRecordTheGlide) {
    testsupport::VirtualMainLoop main;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    auto slider = ui::Slider::create({0, 0, 223, 40});  // 200 points of travel for a 23-point thumb
    slider->setMaximumValue(100);
    window->addSubview(slider);
    auto receiver = std::make_shared<Receiver>();
    slider->addTarget(receiver, &Receiver::slid, ui::ControlEvent::ValueChanged);

    window->sendTouchBegan({50, 20});
    EXPECT_EQ(slider->value(), 0);  // a press alone moves nothing
    window->sendTouchMoved({100, 20});
    window->sendTouchMoved({150, 20});
    window->sendTouchEnded({150, 20});
    // The moves total 100 points of the 200-point travel, which is half of the 0 to 100 range, so
    // the value is 50.
    EXPECT_EQ(slider->value(), 50);
    // Each move sends one ValueChanged, and the lift sends none.
    EXPECT_EQ(receiver->log.size(), 2u);

    // The animated set changes the model at once and records a glide that starts from 50.
    slider->setValue(0, true);
    EXPECT_EQ(slider->value(), 0);
    const ui::Animation* glide = slider->animationForKey("value");
    ASSERT_NE(glide, nullptr);
    EXPECT_EQ(std::get<double>(glide->from), 50);
    EXPECT_EQ(std::get<double>(glide->to), 0);
    EXPECT_EQ(slider->presentationValue(main.clock().now()), 50);
    // One second later, the glide has reached 0.
    EXPECT_EQ(slider->presentationValue(main.clock().now() + ns::seconds(1)), 0);
    slider->setValue(10);
    // A plain set ends the glide.
    EXPECT_EQ(slider->animationForKey("value"), nullptr);
}

}  // namespace
