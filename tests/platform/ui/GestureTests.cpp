/*
 * Drives tap and pan recognizers with synthetic touches sent to a window, while a virtual main
 * loop supplies time so that timeouts such as the double-tap interval can be hit to the
 * millisecond. The tap tests make a single-tap recognizer wait for a double-tap recognizer on the
 * same view, and they log which one fired and when. The pan test checks the state sequence,
 * translation and velocity, and that once the pan begins, the button underneath gets TouchCancel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

using ns::millis;

namespace {

// A window with one view carrying a single-tap recognizer that waits for a double tap.
struct TapFixture {
    testsupport::VirtualMainLoop main;
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    std::shared_ptr<ui::View> view = ui::View::initWithFrame({0, 0, 320, 180});
    std::shared_ptr<ui::TapGestureRecognizer> single = ui::TapGestureRecognizer::create();
    std::shared_ptr<ui::TapGestureRecognizer> twice = ui::TapGestureRecognizer::create();
    std::vector<std::string> fired;

    TapFixture() {
        window->addSubview(view);
        view->addGestureRecognizer(single);
        view->addGestureRecognizer(twice);
        twice->setNumberOfTapsRequired(2);
        // single cannot fire until twice fails, which for a lone tap happens only when the
        // double-tap interval runs out.
        single->requireGestureRecognizerToFail(twice);
        // Each firing is logged with its time in milliseconds since the fixture was built, so
        // tests can check when a recognizer fired and not just whether.
        single->addTarget([this](ui::GestureRecognizer&) { fired.push_back("single@" + std::to_string(now())); });
        twice->addTarget([this](ui::GestureRecognizer&) { fired.push_back("double@" + std::to_string(now())); });
    }
    // Members are initialised in declaration order, so main's clock already exists when this is
    // read.
    ns::Nanos start = main.clock().now();
    // Divides the elapsed clock difference by 1,000,000 to get whole milliseconds.
    long now() { return static_cast<long>((main.clock().now() - start) / 1'000'000); }
    // The finger stays down for 50 ms, so each release lands 50 ms after its press.
    void tap(ui::Point p = {100, 100}) {
        window->sendTouchBegan(p);
        main.advance(millis(50));
        window->sendTouchEnded(p);
    }
};

TEST(TapGestures, singleTapWaitsForTheDoubleTapWindowToPass) {
    TapFixture f;
    f.tap();  // released at 50 ms
    f.main.advance(millis(349));
    EXPECT_TRUE(f.fired.empty());
    EXPECT_TRUE(f.single->isWaitingForFailure());
    f.main.advance(millis(1));
    // Release at 50 ms plus the 350 ms interval gives 400 ms; afterwards the recognizer is back in
    // Possible, ready for the next tap.
    EXPECT_EQ(f.fired, (std::vector<std::string>{"single@400"}));
    EXPECT_EQ(f.single->state(), ui::GestureState::Possible);
}

TEST(TapGestures, doubleTapFiresOnlyTheDoubleAndTheWindowIsConfigurable) {
    // Runs with a 350 ms interval, matching the first test's timing, and a shorter 200 ms one; the
    // second tap begins 10 ms inside each.
    for (ns::Nanos window : {millis(350), millis(200)}) {
        TapFixture f;
        f.twice->setMultipleTapInterval(window);
        f.tap();
        f.main.advance(window - millis(10));
        f.tap();
        f.main.advance(ns::seconds(2));
        ASSERT_EQ(f.fired.size(), 1u);
        EXPECT_EQ(f.fired[0].substr(0, 7), "double@");

        // The recognizers are ready for the next gesture: a lone tap is a single tap again.
        f.fired.clear();
        f.tap();
        f.main.advance(ns::seconds(1));
        ASSERT_EQ(f.fired.size(), 1u);
        EXPECT_EQ(f.fired[0].substr(0, 7), "single@");
    }
}

TEST(TapGestures, aSecondTapTooLateIsTwoSingleTaps) {
    TapFixture f;
    f.tap();
    // By 450 ms the first tap has already fired as a single at 400 ms, so the second tap starts a
    // new gesture.
    f.main.advance(millis(400));
    f.tap();
    f.main.advance(ns::seconds(1));
    EXPECT_EQ(f.fired.size(), 2u);
    for (const auto& s : f.fired) EXPECT_EQ(s.substr(0, 7), "single@");
}

TEST(TapGestures, movingTooFarIsNoTapAndAButtonKeepsItsOwnTap) {
    TapFixture f;
    f.window->sendTouchBegan({100, 100});
    // A 40-point move between press and release leaves neither recognizer firing.
    f.window->sendTouchMoved({140, 100});
    f.window->sendTouchEnded({140, 100});
    f.main.advance(ns::seconds(1));
    EXPECT_TRUE(f.fired.empty());

    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame({0, 0, 50, 50});
    f.view->addSubview(button);
    int pressed = 0;
    button->addTarget(&pressed, "press", ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++pressed; });
    // The tap at 10, 10 lands inside the button, whose TouchUpInside fires once.
    f.tap({10, 10});
    f.main.advance(ns::seconds(1));
    EXPECT_EQ(pressed, 1);
    EXPECT_TRUE(f.fired.empty());  // the superview's single tap never saw it
}

TEST(PanGestures, beginsPastTheHysteresisAndCancelsTheViewsTouches) {
    testsupport::VirtualMainLoop main;
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 568});
    auto button = ui::Button::buttonWithType();
    button->setFrame({0, 0, 320, 100});
    window->addSubview(button);
    auto pan = ui::PanGestureRecognizer::create();
    window->addGestureRecognizer(pan);
    std::vector<ui::GestureState> states;
    pan->addTarget([&](ui::GestureRecognizer& r) { states.push_back(r.state()); });
    std::vector<ui::ControlEvents> events;
    // Only the TouchCancel target records anything; the AllEvents target's handler is empty.
    button->addTarget(nullptr, "all", ui::ControlEvent::AllEvents, [&](ui::Control&) {});
    button->addTarget(&events, "cancel", ui::ControlEvent::TouchCancel, [&](ui::Control&) { events.push_back(ui::ControlEvent::TouchCancel); });

    window->sendTouchBegan({50, 50});
    main.advance(millis(16));
    // An 8-point move reports no pan state yet.
    window->sendTouchMoved({50, 58});
    EXPECT_TRUE(states.empty());
    main.advance(millis(16));
    // The pan begins at this move, and translation is measured from here, so the final 90 gives 0,
    // 20.
    window->sendTouchMoved({50, 70});
    main.advance(millis(16));
    window->sendTouchMoved({50, 90});
    main.advance(millis(16));
    window->sendTouchEnded({50, 90});
    EXPECT_EQ(states, (std::vector<ui::GestureState>{ui::GestureState::Began, ui::GestureState::Changed,
                                                      ui::GestureState::Ended}));
    EXPECT_EQ(pan->translationInView(window.get()), (ui::Point{0, 20}));
    // Averaged over the moves of the last 100 ms: 40 points in 48 ms.
    EXPECT_NEAR(pan->velocityInView(window.get()).y, 40 / 0.048, 1e-6);
    EXPECT_EQ(events, (std::vector<ui::ControlEvents>{ui::ControlEvent::TouchCancel}));
}

}  // namespace
