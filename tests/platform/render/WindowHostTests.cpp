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
    sdltest::click({100, 100});
    host_->turn();
    EXPECT_EQ(content_->taps, 1);

    std::vector<long> taps;
    auto alert = ui::AlertView::initWithTitle("Rate Clipvora", "A message", {}, "No, Thanks",
                                              {"Rate Clipvora", "Remind me later"});
    alert->setTapCallback([&](ui::AlertView&, long index) { taps.push_back(index); });
    alert->show();
    host_->turn();
    const ui::Point remind = centreOnScreen(alert->overlayView()->buttonAtIndex(2));

    sdltest::click({100, 40});  // on the dimmed screen
    host_->turn();
    EXPECT_TRUE(taps.empty());
    EXPECT_EQ(content_->taps, 1);

    sdltest::click(remind);
    host_->turn();
    EXPECT_EQ(taps, (std::vector<long>{2}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(content_->taps, 1);

    sdltest::click(remind);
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

// Where the environment names no display a user can see, no window opens and nothing is said on
// the console: the app says itself that it runs offscreen.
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
        std::unique_ptr<render::WindowHost> host;
        std::string said;
        {
            testsupport::ConsoleCapture console;
            host = render::WindowHost::open(ui::Window::create());
            said = console.text();
        }
        EXPECT_EQ(host, nullptr);
        EXPECT_EQ(said, "");
    }
}

}  // namespace
