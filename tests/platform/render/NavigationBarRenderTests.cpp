#include <gtest/gtest.h>

#include <string>

#include "platform/render/Renderer.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace rendertest;
using render::Rgba8;
using ui::Color;

namespace {

// A screen whose red view fills the window and lies under the bars, like a scrolled feed.
class RedScreen : public ui::ViewController {
public:
    void viewDidLoad() override { view()->setBackgroundColor(Color::redColor()); }
};

struct StripCase {
    const char* name;
    Color bar;
    Rgba8 expected;  // the bar's colour over the red content
};

class StatusBarStrip : public ::testing::TestWithParam<StripCase> {
protected:
    testsupport::VirtualMainLoop main;
    void SetUp() override { ui::Application::resetSharedApplication(); }
    void TearDown() override { ui::Application::resetSharedApplication(); }
};

TEST_P(StatusBarStrip, barBackgroundCoversTheStatusBarStripAboveItsFrame) {
    const auto& c = GetParam();
    auto window = ui::Window::create();
    auto nav = ui::NavigationController::initWithRootViewController(std::make_shared<RedScreen>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    main.drain();
    nav->navigationBar()->setBackgroundColor(c.bar);
    window->layoutIfNeeded();
    ASSERT_EQ(nav->navigationBar()->frame(), (ui::Rect{0, 20, 320, 44}));  // the bar itself stays put

    render::Renderer renderer;
    const auto b = renderer.snapshot(*window, 2, main.clock().now());
    for (double x : {1.0, 160.0, 319.0}) {
        EXPECT_TRUE(near(at(b, x, 1), c.expected)) << "status bar strip at x " << x;
        EXPECT_TRUE(near(at(b, x, 19), c.expected)) << "status bar strip at x " << x;
        EXPECT_TRUE(near(at(b, x, 40), c.expected)) << "bar at x " << x;
        EXPECT_TRUE(near(at(b, x, 66), kRed)) << "content at x " << x;
    }
}

// With the status bar hidden after the first layout, the bar is drawn at the very top and the
// content shows right under it; shown again, the bar goes back under the strip.
TEST_F(StatusBarStrip, barMovesToTheTopWhileTheStatusBarIsHidden) {
    auto window = ui::Window::create();
    auto nav = ui::NavigationController::initWithRootViewController(std::make_shared<RedScreen>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    main.drain();
    nav->navigationBar()->setBackgroundColor(Color::blueColor());
    window->layoutIfNeeded();
    render::Renderer renderer;

    ui::Application::sharedApplication().setStatusBarHidden(true);
    window->layoutIfNeeded();
    auto b = renderer.snapshot(*window, 2, main.clock().now());
    for (double x : {1.0, 160.0, 319.0}) {
        EXPECT_TRUE(near(at(b, x, 1), kBlue)) << "bar at the top at x " << x;
        EXPECT_TRUE(near(at(b, x, 42), kBlue)) << "bar at x " << x;
        EXPECT_TRUE(near(at(b, x, 46), kRed)) << "content under the bar at x " << x;
    }

    ui::Application::sharedApplication().setStatusBarHidden(false);
    window->layoutIfNeeded();
    b = renderer.snapshot(*window, 2, main.clock().now());
    EXPECT_TRUE(near(at(b, 160, 62), kBlue));
    EXPECT_TRUE(near(at(b, 160, 66), kRed));
}

INSTANTIATE_TEST_SUITE_P(Renderer, StatusBarStrip,
                         ::testing::Values(StripCase{"opaqueBar", Color::blueColor(), kBlue},
                                           // A translucent bar looks the same over the strip as over its own area.
                                           StripCase{"translucentBar", Color::rgba(0, 0, 1, 0.5), {128, 0, 128, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
