/*
 * Tests view animations. Inside an animation block a property setter changes the model value at
 * once and records an animation that starts from the value on screen; presentation getters read
 * that record at a given time. Records are dropped once the main loop passes their end, and
 * completions run on the loop after the duration plus the delay, never from the call itself. A new
 * animation of a running property starts from its presented value and makes the older completion
 * report not finished, while a setter outside any block cancels the running animation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/ui/View.h"
#include "tests/support/TestSupport.h"

using ns::seconds;
using ui::View;

namespace {

TEST(Animation, modelChangesAtOnceAndTheRecordDrivesThePresentation) {
    testsupport::VirtualMainLoop main;
    auto view = View::initWithFrame({0, 0, 100, 100});
    view->setAlpha(0);
    // The record stores this start time, so the presentation times below are offsets from it.
    const ns::Nanos start = main.clock().now();
    View::animateWithDuration(0.5, [&] { view->setAlpha(1); });

    EXPECT_EQ(view->alpha(), 1);  // model value
    const ui::Animation* a = view->animationForKey("alpha");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::get<double>(a->from), 0);
    EXPECT_EQ(std::get<double>(a->to), 1);
    EXPECT_EQ(a->start, start);
    EXPECT_EQ(a->duration, seconds(0.5));
    EXPECT_EQ(a->curve, ui::AnimationCurve::EaseInOut);

    EXPECT_EQ(view->presentationAlpha(start), 0);
    EXPECT_NEAR(view->presentationAlpha(start + seconds(0.25)), 0.5, 1e-9);  // ease-in-out is symmetric
    // At a fifth of the duration, the ease-in-out curve has covered less than a fifth of the
    // change.
    EXPECT_LT(view->presentationAlpha(start + seconds(0.1)), 0.2);           // slow start
    EXPECT_EQ(view->presentationAlpha(start + seconds(0.5)), 1);
    EXPECT_TRUE(view->hasRunningAnimations(start));

    main.advance(seconds(0.5));
    EXPECT_EQ(view->animationForKey("alpha"), nullptr);  // dropped once it has ended
}

TEST(Animation, completionRunsAfterTheDurationAndNeverSynchronously) {
    struct Case {
        double duration;
        double delay;
        ns::Nanos due;
    };
    // The due time is the duration plus the delay, so 0.3 plus 0.2 gives 0.5 seconds. The zero
    // case is due at once but still waits for the loop.
    const Case cases[] = {{0.5, 0, seconds(0.5)}, {0.3, 0.2, seconds(0.5)}, {0, 0, 0}};
    for (const auto& c : cases) {
        testsupport::VirtualMainLoop main;
        auto view = View::initWithFrame({0, 0, 10, 10});
        const ns::Nanos start = main.clock().now();
        std::optional<ns::Nanos> doneAt;
        View::animateWithDuration(c.duration, c.delay, ui::AnimationOptions::None, [&] { view->setAlpha(0); },
                                  [&](bool finished) {
                                      EXPECT_TRUE(finished);
                                      doneAt = main.clock().now() - start;
                                  });
        EXPECT_FALSE(doneAt) << "duration " << c.duration;
        if (c.due > 0) {
            // One tick before the due time, the completion must not have run.
            main.advance(c.due - 1);
            EXPECT_FALSE(doneAt) << "duration " << c.duration;
        }
        // For the zero-duration case, this single tick is what lets the loop run the completion.
        main.advance(1);
        ASSERT_TRUE(doneAt) << "duration " << c.duration;
        EXPECT_EQ(*doneAt, c.due);
        // The model value set in the block holds after the completion.
        EXPECT_EQ(view->alpha(), 0);
    }
}

TEST(Animation, zeroDurationRecordsNothingAndDelayHoldsTheOldValueOnScreen) {
    testsupport::VirtualMainLoop main;
    auto view = View::initWithFrame({0, 0, 10, 10});
    View::animateWithDuration(0, [&] { view->setCenter({50, 50}); });
    // A zero-duration change applies without recording an animation.
    EXPECT_EQ(view->animationForKey("center"), nullptr);

    const ns::Nanos start = main.clock().now();
    View::animateWithDuration(1, 2, ui::AnimationOptions::CurveLinear, [&] { view->setCenter({150, 50}); });
    // With a 2-second delay the screen still shows the old centre at 1 second. At 2.5 seconds the
    // linear move from x 50 to x 150 is half done, so x is 100.
    EXPECT_EQ(view->presentationCenter(start + seconds(1)), (ui::Point{50, 50}));
    EXPECT_EQ(view->presentationCenter(start + seconds(2.5)), (ui::Point{100, 50}));
}

TEST(Animation, aLaterChangeTakesOverFromTheOnScreenValue) {
    testsupport::VirtualMainLoop main;
    auto view = View::initWithFrame({0, 0, 10, 10});
    view->setAlpha(0);
    std::vector<bool> finished;
    View::animateWithDuration(0.5, 0, ui::AnimationOptions::CurveLinear, [&] { view->setAlpha(1); },
                              [&](bool f) { finished.push_back(f); });
    // Halfway through the linear fade, the presented alpha is 0.5.
    main.advance(seconds(0.25));
    View::animateWithDuration(0.5, [&] { view->setAlpha(0); }, [&](bool f) { finished.push_back(f); });
    const ui::Animation* a = view->animationForKey("alpha");
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR(std::get<double>(a->from), 0.5, 1e-9);  // where the fade-in had got to
    EXPECT_EQ(view->alpha(), 0);

    main.advance(seconds(0.5));
    // The first block's property was taken over: it reports not finished; the second finished.
    EXPECT_EQ(finished, (std::vector<bool>{false, true}));

    // A change outside any block ends a running animation at once.
    View::animateWithDuration(1, [&] { view->setAlpha(1); });
    view->setAlpha(0.3);
    EXPECT_EQ(view->animationForKey("alpha"), nullptr);
    // The presentation jumps straight to the new model value.
    EXPECT_EQ(view->presentationAlpha(main.clock().now()), 0.3);
}

TEST(Animation, frameChangeRecordsCenterAndBoundsAndTransformTurnsRigidly) {
    testsupport::VirtualMainLoop main;
    auto view = View::initWithFrame({0, 0, 320, 568});
    // The view starts rotated by -pi/2, and its frame is set after the rotation.
    view->setTransform(ui::AffineTransform::makeRotation(-M_PI_2));
    view->setFrame({0, 0, 320, 568});
    const ns::Nanos start = main.clock().now();
    View::animateWithDuration(0.5, 0, ui::AnimationOptions::CurveLinear, [&] {
        view->setTransform(ui::AffineTransform::identity());
        view->setFrame({0, 0, 320, 180});
    });
    ASSERT_NE(view->animationForKey("center"), nullptr);
    // The frame change is recorded as separate center and bounds animations.
    ASSERT_NE(view->animationForKey("bounds"), nullptr);
    const auto half = view->presentationTransform(start + seconds(0.25));
    // Blending the matrix entries linearly would give a = 0.5 and b = -0.5. A rigid turn halfway
    // from -pi/2 to the identity gives cos(pi/4) and -sin(pi/4), about 0.707 each.
    EXPECT_NEAR(half.a, std::cos(M_PI_4), 1e-12);  // a rotation by -pi/4, not a shrunken matrix
    EXPECT_NEAR(half.b, -std::sin(M_PI_4), 1e-12);
    // At the end, the presented frame matches the model frame.
    EXPECT_EQ(view->presentationFrame(start + seconds(0.5)), view->frame());
}

}  // namespace
