#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/render/TextMeasure.h"
#include "platform/render/WindowHost.h"
#include "platform/ui/AlertOverlayView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/platform/render/SdlEvents.h"
#include "tests/support/TestSupport.h"

namespace {

using ui::Application;
using ui::ApplicationState;

class TouchCounter : public ui::View {
public:
    using View::View;
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { ++taps; }
    int taps = 0;
};

// A real window host on SDL's window-less driver: the window draws into memory, and the tests put
// the desktop's input into SDL's queue.
class WindowHostInput : public ::testing::Test {
protected:
    void SetUp() override {
        Application::resetSharedApplication();
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
        Application::sharedApplication().setTextMeasure(render::textMeasure());
        window_ = ui::Window::create();
        content_ = std::make_shared<TouchCounter>(window_->bounds());
        window_->addSubview(content_);
        window_->makeKeyAndVisible();
        host_ = render::WindowHost::open(window_);
        ASSERT_TRUE(host_) << "SDL's window-less video driver opens no window";
        Application::sharedApplication().becomeActive();
        host_->turn();
    }
    void TearDown() override {
        host_.reset();
        ns::NotificationCenter::defaultCenter().removeObserver(this);
        Application::resetSharedApplication();
    }

    static ui::Point centreOnScreen(const std::shared_ptr<ui::View>& view) {
        const ui::Rect b = view->bounds();
        return view->convertPointToView({b.midX(), b.midY()}, nullptr);
    }

    testsupport::ScopedEnv video_{"SDL_VIDEODRIVER", sdltest::kHeadlessVideoDriver};
    testsupport::VirtualMainLoop main_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<TouchCounter> content_;
    std::unique_ptr<render::WindowHost> host_;
};

TEST_F(WindowHostInput, windowChangesMoveTheApplicationBetweenForegroundAndBackground) {
    std::vector<std::string> posted;
    for (const char* name :
         {Application::kWillResignActiveNotification, Application::kDidEnterBackgroundNotification,
          Application::kWillEnterForegroundNotification, Application::kDidBecomeActiveNotification,
          Application::kWillTerminateNotification}) {
        ns::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr, [&posted](const ns::Notification& n) { posted.push_back(n.name()); });
    }
    auto& app = Application::sharedApplication();
    const struct {
        SDL_WindowEventID event;
        std::vector<std::string> posted;
        ApplicationState state;
    } steps[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, {Application::kWillResignActiveNotification}, ApplicationState::Inactive},
        {SDL_WINDOWEVENT_FOCUS_GAINED, {Application::kDidBecomeActiveNotification}, ApplicationState::Active},
        {SDL_WINDOWEVENT_MINIMIZED,
         {Application::kWillResignActiveNotification, Application::kDidEnterBackgroundNotification},
         ApplicationState::Background},
        {SDL_WINDOWEVENT_RESTORED,
         {Application::kWillEnterForegroundNotification, Application::kDidBecomeActiveNotification},
         ApplicationState::Active},
        // A maximised window restored to its size stays where it is.
        {SDL_WINDOWEVENT_RESTORED, {}, ApplicationState::Active},
        {SDL_WINDOWEVENT_FOCUS_LOST, {Application::kWillResignActiveNotification}, ApplicationState::Inactive},
        {SDL_WINDOWEVENT_RESTORED, {}, ApplicationState::Inactive},
        {SDL_WINDOWEVENT_CLOSE,
         {Application::kDidEnterBackgroundNotification, Application::kWillTerminateNotification},
         ApplicationState::Background},
    };
    for (const auto& step : steps) {
        posted.clear();
        sdltest::windowEvent(step.event);
        host_->turn();
        EXPECT_EQ(posted, step.posted) << "window event " << step.event;
        EXPECT_EQ(app.applicationState(), step.state) << "window event " << step.event;
    }
    EXPECT_TRUE(app.isTerminated());
    // Closed, the host's loop is over: run() comes back at once.
    host_->run();
}

TEST_F(WindowHostInput, clicksAnswerTheAlertWhileItShowsAndReachTheAppAgainAfterwards) {
    sdltest::click({100, 100}, host_->scale());
    host_->turn();
    EXPECT_EQ(content_->taps, 1);

    std::vector<long> taps;
    auto alert = ui::AlertView::initWithTitle("Rate Clipvora", "A message", {}, "No, Thanks",
                                              {"Rate Clipvora", "Remind me later"});
    alert->setTapCallback([&](ui::AlertView&, long index) { taps.push_back(index); });
    alert->show();
    host_->turn();
    const ui::Point remind = centreOnScreen(alert->overlayView()->buttonAtIndex(2));

    sdltest::click({100, 40}, host_->scale());  // on the dimmed screen
    host_->turn();
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(content_->taps, 1);

    sdltest::click(remind, host_->scale());
    host_->turn();
    EXPECT_EQ(taps, (std::vector<long>{2}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(content_->taps, 1);

    sdltest::click(remind, host_->scale());
    host_->turn();
    EXPECT_EQ(content_->taps, 2);
}

TEST_F(WindowHostInput, theKeyboardTypesIntoTheAlertsFieldAndReturnAnswersOk) {
    std::vector<long> taps;
    auto alert = ui::AlertView::initWithTitle("Please input the new name", "", {}, "Cancel", {"OK"});
    alert->setAlertViewStyle(ui::AlertViewStyle::PlainTextInput);
    alert->setTapCallback([&](ui::AlertView&, long index) { taps.push_back(index); });
    alert->show();
    host_->turn();

    sdltest::type("ho");
    sdltest::type("\xE4\xB8\xAD");  // one character, three bytes
    sdltest::key(SDLK_BACKSPACE);
    sdltest::type("liday");
    host_->turn();
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "holiday");
    EXPECT_TRUE(taps.empty());

    sdltest::key(SDLK_RETURN);
    host_->turn();
    EXPECT_EQ(taps, (std::vector<long>{1}));
    EXPECT_FALSE(alert->isVisible());
}

// Where the environment names no display a user can see, nothing connects, no window opens and
// nothing is said on the console: the app says itself that it runs offscreen.
TEST(WindowHostOpen, withoutADisplayOpensNoWindowAndSaysNothing) {
    const struct {
        const char* name;
        std::optional<std::string> wayland;
    } cases[] = {
        {"no display named", std::nullopt},
        {"a Wayland display named without its runtime folder", "wayland-0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedEnv driver{"SDL_VIDEODRIVER", std::nullopt}, display{"DISPLAY", std::nullopt},
            wayland{"WAYLAND_DISPLAY", c.wayland}, socket{"WAYLAND_SOCKET", std::nullopt},
            runtime{"XDG_RUNTIME_DIR", std::nullopt};
        std::unique_ptr<render::DisplayConnection> connection;
        std::unique_ptr<render::WindowHost> host;
        std::string said;
        {
            testsupport::ConsoleCapture console;
            connection = render::WindowHost::connect();
            host = render::WindowHost::open(ui::Window::create());
            said = console.text();
        }
        EXPECT_EQ(connection, nullptr);
        EXPECT_EQ(host, nullptr);
        EXPECT_EQ(said, "");
    }
}

// The display the window-less driver reports is a small one: the window opens at the largest
// scale at which it fits there, not at 2, and in the phone's aspect.
TEST_F(WindowHostInput, opensAtTheScaleThatFitsTheDisplay) {
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const double fits = render::WindowHost::fittingScale(ui::Screen::kDefaultSize, {double(usable.w), double(usable.h)});
    ASSERT_LT(fits, 2.0);
    EXPECT_EQ(host_->pixelSize(), (ui::Size{std::round(320 * fits), std::round(568 * fits)}));
    EXPECT_NEAR(host_->scale(), fits, 1.0 / 568);
}

// Resized by the window manager, the window is brought back to the phone's aspect at the scale
// of the side that was dragged, as far as the display (1024 x 768 here) has room; the points
// stay 320 x 568. Clicks and the wheel land where the pointer is at every scale: beside the
// middle of the window, a click mapped at a scale a few per cent off would land in the other half.
TEST_F(WindowHostInput, resizingKeepsTheAspectAndClicksAndTheWheelFollowTheScale) {
    auto left = std::make_shared<TouchCounter>(ui::Rect{0, 0, 160, 568});
    auto right = std::make_shared<ui::ScrollView>(ui::Rect{160, 0, 160, 568});
    right->setContentSize({160, 5000});
    auto rightContent = std::make_shared<TouchCounter>(ui::Rect{0, 0, 160, 5000});
    right->addSubview(rightContent);
    window_->addSubview(left);
    window_->addSubview(right);
    const struct {
        int width, height;  // what the window manager makes of the window
        ui::Size expected;  // the size it is brought back to
    } sizes[] = {
        {0, 0, host_->pixelSize()},  // as it opened
        {300, 600, {300, 533}},      // narrowed more than it was made lower: the width sets the scale
        {800, 600, {406, 720}},      // widened: as large as the display lets it be
        {400, 500, {282, 500}},      // made lower: the height sets the scale
        {250, 444, {250, 444}},      // already in the aspect
    };
    int taps = 0;
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        if (size.width > 0) {
            sdltest::resized(size.width, size.height);
            host_->turn();
            host_->turn();  // the size it asked for arrives
        }
        EXPECT_EQ(host_->pixelSize(), size.expected);
        // Whole pixels leave it a hair off the aspect: the root fits into the smaller side's scale.
        EXPECT_NEAR(host_->scale(), std::min(size.expected.width / 320, size.expected.height / 568), 1e-9);
        EXPECT_NEAR(host_->pixelSize().width / host_->pixelSize().height, 320.0 / 568, 1.0 / 568);

        sdltest::click({152, 300}, host_->scale());
        sdltest::click({168, 300}, host_->scale());
        host_->turn();
        ++taps;
        EXPECT_EQ(left->taps, taps);
        EXPECT_EQ(rightContent->taps, taps);

        const double before = right->contentOffset().y;
        sdltest::wheel({152, 300}, -1, host_->scale());
        host_->turn();
        EXPECT_EQ(right->contentOffset().y, before) << "the wheel over the left half";
        sdltest::wheel({168, 300}, -1, host_->scale());
        host_->turn();
        EXPECT_GT(right->contentOffset().y, before) << "the wheel over the scroll view";
    }
}

struct FitCase {
    const char* name;
    ui::Size usable;
    double expected;
};

std::ostream& operator<<(std::ostream& os, const FitCase& c) { return os << c.name; }

class FittingScale : public ::testing::TestWithParam<FitCase> {};

// 48 pixels of height and 16 of width are left for the window manager's title bar and borders.
TEST_P(FittingScale, isTwoWhereThatFitsElseTheLargestThatDoes) {
    EXPECT_NEAR(render::WindowHost::fittingScale(ui::Screen::kDefaultSize, GetParam().usable), GetParam().expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    WindowHost, FittingScale,
    ::testing::Values(FitCase{"largeDisplay", {2560, 1400}, 2.0},
                      FitCase{"justTallEnough", {700, 1136 + 48}, 2.0},
                      FitCase{"fullHd", {1920, 1080}, (1080.0 - 48) / 568},
                      FitCase{"laptop", {1366, 728}, (728.0 - 48) / 568},
                      FitCase{"narrowAndTall", {400, 2000}, (400.0 - 16) / 320},
                      FitCase{"tinyStopsAtHalf", {200, 200}, 0.5},
                      FitCase{"unknownArea", {0, 0}, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
