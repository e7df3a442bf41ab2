/*
 * Exercises QXRippleView. A new view starts stopped, with a default interval, radius and colours,
 * and a round layer. rippleAmination adds one shape-layer ring that grows and fades over five
 * seconds and is then removed. start runs a loop that sends a ring at once and then one per
 * interval until stop is called. Time is driven by testsupport::VirtualMainLoop, so advance and
 * drain decide when the loop's work runs. waitForInterval turns the float interval into the loop's
 * wait in nanoseconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "QXUtility/Views/QXRippleView.h"
#include "platform/ui/ShapeLayer.h"
#include "tests/support/TestSupport.h"

namespace {

// Collects the rings of the view. Only sublayers that are ShapeLayers count, so any other sublayer
// of the view's layer is ignored.
std::vector<std::shared_ptr<ui::ShapeLayer>> rings(const ui::View& view) {
    std::vector<std::shared_ptr<ui::ShapeLayer>> out;
    for (const auto& l : view.layer()->sublayers()) {
        if (auto ring = std::dynamic_pointer_cast<ui::ShapeLayer>(l)) out.push_back(ring);
    }
    return out;
}

// Returns the layer's first animation with the given key path, or null when none matches. The
// pointer points into the layer's own animation list.
const ui::Animation* animation(const ui::Layer& layer, const std::string& key) {
    for (const auto& a : layer.animations()) {
        if (a.keyPath == key) return &a;
    }
    return nullptr;
}

TEST(QXRippleView, startsStoppedWithItsDefaultsAndARoundLayer) {
    auto view = QXRippleView::initWithFrame({0, 0, 80, 80});
    EXPECT_FALSE(view->started());
    EXPECT_FLOAT_EQ(view->interval(), 0.4f);
    EXPECT_EQ(view->rippleRadius(), 80.0f);
    EXPECT_EQ(view->rippleColor(), ui::Color::colorWithWhite(0.8, 0.8));
    // The corner radius is half of the 80-point side, which makes the layer round.
    EXPECT_EQ(view->layer()->cornerRadius(), 40);
    EXPECT_EQ(view->layer()->borderWidth(), 0);
    EXPECT_EQ(view->layer()->borderColor(), ui::Color::colorWithWhite(0.8, 0.9));
    EXPECT_TRUE(rings(*view).empty());
}

TEST(QXRippleView, oneRingGrowsFromTheOutlineAndFadesOverFiveSeconds) {
    const struct {
        ui::Rect frame;
        double scale;
    } cases[] = {{{0, 0, 80, 80}, 2}, {{0, 0, 200, 100}, 4}, {{0, 0, 100, 200}, 2}};
    for (const auto& c : cases) {
        testsupport::VirtualMainLoop loop;
        // Advancing first makes the clock nonzero, so checking that the animations start at now
        // can tell a real start time apart from zero.
        loop.advance(ns::seconds(3));
        const ns::Nanos now = loop.clock().now();
        auto view = QXRippleView::initWithFrame(c.frame);
        view->rippleAmination();
        const auto all = rings(*view);
        ASSERT_EQ(all.size(), 1u);
        const auto& ring = *all[0];
        const double w = c.frame.width(), h = c.frame.height();
        // The ring's path is centred on its position. It is a rectangle the size of the frame,
        // offset by half its size, with corners of half the height. For a 200 by 100 frame that is
        // origin (-100, -50) and corner radius 50.
        EXPECT_EQ(ring.path(), (ui::RoundedRectPath{{-w / 2, -h / 2, w, h}, h / 2}));
        EXPECT_EQ(ring.position(), (ui::Point{w / 2, h / 2}));
        // The ring's resting opacity is 0, the same as the end value of its fade.
        EXPECT_EQ(ring.opacity(), 0);
        EXPECT_EQ(ring.lineWidth(), 0.4);
        EXPECT_EQ(ring.fillColor(), ui::Color::clearColor());
        EXPECT_EQ(ring.strokeColor(), view->rippleColor());

        const auto* grow = animation(ring, "transform.scale");
        const auto* fade = animation(ring, "opacity");
        ASSERT_TRUE(grow && fade);
        EXPECT_EQ(std::get<ui::AffineTransform>(grow->from), ui::AffineTransform::identity());
        EXPECT_EQ(std::get<ui::AffineTransform>(grow->to), ui::AffineTransform::makeScale(c.scale, c.scale));
        EXPECT_EQ(std::get<double>(fade->from), 1);
        EXPECT_EQ(std::get<double>(fade->to), 0);
        for (const auto* a : {grow, fade}) {
            EXPECT_EQ(a->start, now);
            EXPECT_EQ(a->duration, ns::seconds(5));
            EXPECT_EQ(a->curve, ui::AnimationCurve::EaseOut);
        }
        // The ring is taken away once its animation is over.
        loop.advance(ns::seconds(5));
        EXPECT_TRUE(rings(*view).empty());
    }
}

TEST(QXRippleView, aViewWithoutAreaKeepsItsRingsSize) {
    testsupport::VirtualMainLoop loop;
    auto view = QXRippleView::initWithFrame({0, 0, 80, 0});
    // A frame of zero height gives a ring scale of 1, and a ring is still added.
    EXPECT_EQ(view->ringScale(), 1);
    view->rippleAmination();
    ASSERT_EQ(rings(*view).size(), 1u);
}

TEST(QXRippleView, startedLoopSendsARingAtOnceAndOneEveryIntervalUntilStopped) {
    testsupport::VirtualMainLoop loop;
    auto view = QXRippleView::initWithFrame({0, 0, 80, 80});
    view->start();
    EXPECT_TRUE(view->started());
    // drain runs the work already queued, which sends the first ring without any time passing.
    loop.drain();
    EXPECT_EQ(rings(*view).size(), 1u);
    // The next ring comes at 400 ms, the default 0.4-second interval: there is none at 399 ms and
    // a second one at 400 ms.
    loop.advance(ns::millis(399));
    EXPECT_EQ(rings(*view).size(), 1u);
    loop.advance(ns::millis(1));
    EXPECT_EQ(rings(*view).size(), 2u);
    loop.advance(ns::millis(1200));
    // 1200 ms more covers three further intervals, which makes five rings. None of them has
    // reached its five-second end yet.
    EXPECT_EQ(rings(*view).size(), 5u);

    // A new interval applies to the next wait.
    view->setInterval(1.5f);
    // The wait already under way keeps its 400 ms, and only the wait after it uses 1.5 s.
    loop.advance(ns::millis(400));
    EXPECT_EQ(rings(*view).size(), 6u);
    loop.advance(ns::millis(1499));
    EXPECT_EQ(rings(*view).size(), 6u);
    loop.advance(ns::millis(1));
    EXPECT_EQ(rings(*view).size(), 7u);

    // Stopped: no ring after the current wait, and the loop lets the view go.
    view->stop();
    // The weak pointer shows that once the view is stopped and its last strong reference is gone,
    // the pending wait no longer keeps the view alive.
    std::weak_ptr<QXRippleView> weak = view;
    view.reset();
    loop.advance(ns::seconds(2));
    EXPECT_TRUE(weak.expired());
}

TEST(QXRippleView, eachStartRunsALoopOfItsOwn) {
    testsupport::VirtualMainLoop loop;
    auto view = QXRippleView::initWithFrame({0, 0, 80, 80});
    // Two starts run two independent loops, so each step sends two rings: two at once, then four
    // after one interval.
    view->start();
    view->start();
    loop.drain();
    EXPECT_EQ(rings(*view).size(), 2u);
    loop.advance(ns::millis(400));
    EXPECT_EQ(rings(*view).size(), 4u);
    view->stop();
    loop.advance(ns::seconds(1));
    // One stop ends both loops, and no ring is added in the following second.
    EXPECT_EQ(rings(*view).size(), 4u);
}

TEST(QXRippleView, stopBeforeTheLoopBeginsSendsNoRing) {
    testsupport::VirtualMainLoop loop;
    auto view = QXRippleView::initWithFrame({0, 0, 80, 80});
    view->start();
    // Stopping before the loop gets to run also cancels the first, immediate ring.
    view->stop();
    loop.advance(ns::seconds(1));
    EXPECT_TRUE(rings(*view).empty());
}

TEST(QXRippleView, intervalBecomesWholeMicrosecondsAndUnusableIntervalsWaitOneFrame) {
    // One frame at 60 per second, 16666666 ns by integer division, is the wait used for zero,
    // negative and NaN intervals.
    const ns::Nanos frame = ns::kNanosPerSecond / 60;
    const struct {
        float interval;
        ns::Nanos wait;
    } cases[] = {
        {0.4f, 400000 * 1000LL},
        {1.5f, 1500000 * 1000LL},
        {0.0000015f, 1000},
        {0, frame},
        {-1, frame},
        {std::numeric_limits<float>::quiet_NaN(), frame},
        {std::numeric_limits<float>::infinity(), 1'000'000'000'000'000'000LL},
    };
    // Each interval becomes whole microseconds and then nanoseconds. For example, 0.4 gives 400000
    // µs, and 0.0000015 gives 1 µs, which is 1000 ns. Infinity gives 10^18 ns rather than one
    // frame.
    for (const auto& c : cases) EXPECT_EQ(QXRippleView::waitForInterval(c.interval), c.wait) << c.interval;
}

}  // namespace
