/*
 * Runs the whole app on a monotonic clock inside an SDL window host and checks how the rating
 * alert and a text prompt respond to synthesized clicks, key presses and window events. SetUp
 * saves the fixture's virtual main loop and installs realLoop_ as main; TearDown undoes this in
 * reverse order. Each test calls launch, which opens the session and then the host, and then waits
 * with runUntil. runUntil turns the host on every pass of the real loop until its predicate holds
 * or kWait runs out.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QXUtility/QXUtility+Prompt.h"
#include "app/AppSession.h"
#include "app/Config.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dispatch.h"
#include "platform/render/Renderer.h"
#include "platform/render/WindowHost.h"
#include "platform/sdk/rating/RatingPrompt.h"
#include "platform/ui/AlertOverlayView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "tests/app/FeedScreenFixture.h"
#include "tests/platform/render/SdlEvents.h"

namespace {

// Limit for each runUntil: 20 seconds, in nanoseconds. A predicate still false by then makes the
// surrounding ASSERT fail.
constexpr ns::Nanos kWait = 20 * ns::kNanosPerSecond;

// The whole app on the real clock against the sample feed, in a real window host on SDL's
// window-less driver; the desktop's clicks, keys and window changes go into SDL's queue.
class AlertEndToEnd : public feedtest::FeedScreenFixture {
protected:
    void SetUp() override {
        FeedScreenFixture::SetUp();
        // The virtual loop is saved before realLoop_ replaces it, so TearDown can put it back. The
        // server and the prompt are only created after the replacement.
        virtualLoop_ = ns::RunLoop::mainShared();
        ns::RunLoop::setMain(realLoop_);
        startServer(300);
        const std::string base = server_->baseUrl();
        // env_ owns this variable, so the analytics endpoint stays pointed at the server's
        // online-parameter path until the fixture is destroyed.
        env_.emplace_back(std::make_unique<testsupport::ScopedEnv>(
            "CLIPVORA_ANALYTICS_ENDPOINT", base + feedserver::FeedServer::kOnlineParamsPath));
        probe_ = base + feedserver::FeedServer::kProbePath;
        // Each test gets a newly created shared prompt, so no record is carried over from an
        // earlier test.
        sdk::RatingPrompt::setShared(sdk::RatingPrompt::create());
    }
    // Teardown runs in reverse dependency order. The host closes first, background queues drain,
    // then the prompt is cleared and the session dropped. The virtual loop becomes main again
    // before realLoop_ is released.
    void TearDown() override {
        host_.reset();
        ns::dispatch::waitForGlobalIdle();
        sdk::RatingPrompt::setShared(nullptr);
        session_.reset();
        ns::RunLoop::setMain(virtualLoop_);
        realLoop_.reset();
        FeedScreenFixture::TearDown();
    }

    // Launches the app, as the entry point does, into a window on the window-less driver.
    void launch(std::optional<std::string> probe) {
        // The probe variable is scoped to launch only. Passing std::nullopt gives a launch with no
        // network.
        testsupport::ScopedEnv probeEnv{"CLIPVORA_REACHABILITY_PROBE", probe};
        session_ = AppSession::launch();
        // The handler records each URL instead of opening it and reports success. The Rate case
        // compares opened_ with the store URL.
        ui::Application::sharedApplication().setOpenURLHandler([this](const std::string& url) {
            opened_.push_back(url);
            return true;
        });
        host_ = render::WindowHost::open(session_->window());
        ASSERT_TRUE(host_) << "SDL's window-less video driver opens no window";
        // The prompt checks the network on its queue while the probe's address is set.
        ns::dispatch::waitForGlobalIdle();
    }

    // Each pass turns the host, which pumps SDL events and draws, before checking pred. The result
    // is false if kWait elapses first.
    bool runUntil(const std::function<bool()>& pred) {
        return realLoop_->runUntil(
            [&] {
                host_->turn();
                return pred();
            },
            kWait);
    }
    // The last visible alert is the topmost one. Returns nullptr when no alert is shown.
    static std::shared_ptr<ui::AlertView> shownAlert() {
        const auto& alerts = ui::Application::sharedApplication().visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    static ui::Point buttonOnScreen(const ui::AlertView& alert, long index) {
        auto button = alert.overlayView()->buttonAtIndex(index);
        const ui::Rect b = button->bounds();
        // The button's centre, converted into window coordinates by passing a null view. Callers
        // pass it to sdltest::click together with the host's scale.
        return button->convertPointToView({b.midX(), b.midY()}, nullptr);
    }
    sdk::RatingPromptRecord record() const { return sdk::RatingPrompt::shared()->record(); }

    std::shared_ptr<ns::RunLoop> virtualLoop_;
    std::shared_ptr<ns::RunLoop> realLoop_ = std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>());
    // Member initialisers run before SetUp, so SDL's drivers and the store host are set before
    // anything starts. Each value is restored when the fixture is destroyed.
    testsupport::ScopedEnv video_{"SDL_VIDEODRIVER", sdltest::kHeadlessVideoDriver};
    testsupport::ScopedEnv audio_{"SDL_AUDIODRIVER", "dummy"};
    testsupport::ScopedEnv store_{"CLIPVORA_STORE_HOST", "apps.store.test"};
    std::vector<std::unique_ptr<testsupport::ScopedEnv>> env_;
    std::string probe_;
    std::unique_ptr<AppSession> session_;
    std::unique_ptr<render::WindowHost> host_;
    std::vector<std::string> opened_;
};

struct ButtonCase {
    const char* title;
    long index;
    // Makes gtest print the button title for the parameter in failure output.
    friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.title; }
};

class RatingAlertButtons : public AlertEndToEnd, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(RatingAlertButtons, theAlertShowsAtLaunchAndAClickOnEachButtonRecordsItsChoice) {
    launch(probe_);
    ASSERT_TRUE(runUntil([] { return shownAlert() != nullptr; }));
    auto alert = shownAlert();
    EXPECT_EQ(alert->title(), "Rate Clipvora");
    EXPECT_EQ(alert->buttonTitleAtIndex(GetParam().index), GetParam().title);

    // Drawn over the feed once faded in: the screen is dimmed.
    render::Renderer renderer;
    // The snapshot time is now plus the fade-in length, so the alert is drawn fully faded in.
    const ns::Nanos fadedIn = realLoop_->now() + ns::seconds(ui::AlertView::kFadeInSeconds);
    const auto shot = renderer.snapshot(*session_->window(), 1, fadedIn);
    const auto corner = shot.pixel(2, 2);
    // The pixel at (2,2) lies outside the alert. A red channel below 170 shows the dimming overlay
    // is drawn.
    EXPECT_LT(corner.r, 170) << "the bar's light grey under 40% black";

    // Taken before the click, so any reminder date set by the click must be at least this value.
    const double before = ns::Date::now().timeIntervalSince1970();
    sdltest::click(buttonOnScreen(*alert, GetParam().index), host_->scale());
    ASSERT_TRUE(runUntil([&] { return !alert->isVisible(); }));
    const auto r = record();
    const long i = GetParam().index;
    // Each index yields exactly one outcome. For example, index 2 (Remind) gives declined false,
    // rated false and a reminder date no earlier than before.
    EXPECT_EQ(r.declinedToRate(), i == sdk::RatingPrompt::kDeclineButtonIndex);
    EXPECT_EQ(r.ratedCurrentVersion(), i == sdk::RatingPrompt::kRateButtonIndex);
    if (i == sdk::RatingPrompt::kRemindButtonIndex) {
        EXPECT_GE(r.reminderDate(), before);
    } else {
        EXPECT_EQ(r.reminderDate(), 0);
    }
    const std::vector<std::string> store{*sdk::RatingPrompt::storeURL(Config::d()->appId())};
    // Only the Rate button opens a URL, and it opens exactly the store URL built from the
    // configured app id.
    EXPECT_EQ(opened_, i == sdk::RatingPrompt::kRateButtonIndex ? store : std::vector<std::string>{});
    EXPECT_FALSE(sdk::RatingPrompt::shared()->isShowingAlert());
}

// The name generator uses the index, so the three cases are named 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(AppWindow, RatingAlertButtons,
                         ::testing::Values(ButtonCase{"No, Thanks", 0}, ButtonCase{"Rate Clipvora", 1},
                                           ButtonCase{"Remind me later", 2}),
                         [](const auto& info) { return std::to_string(info.param.index); });

TEST_F(AlertEndToEnd, losingTheFocusOrMinimisingTakesTheAlertAwayWithoutAChoice) {
    // Both events run within one test. The end of each pass drops the host and then the session,
    // installs a fresh prompt and resets the shared application, so the next launch starts clean.
    for (const auto event : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
        launch(probe_);
        ASSERT_TRUE(runUntil([] { return shownAlert() != nullptr; }));
        auto alert = shownAlert();
        sdltest::windowEvent(event);
        ASSERT_TRUE(runUntil([&] { return !alert->isVisible(); })) << event;
        EXPECT_FALSE(ui::Application::sharedApplication().alertWindow());
        EXPECT_FALSE(record().declinedToRate());
        EXPECT_FALSE(record().ratedCurrentVersion());
        EXPECT_EQ(record().reminderDate(), 0);
        EXPECT_FALSE(sdk::RatingPrompt::shared()->isShowingAlert());

        // The window coming back does not bring the alert back; the next launch does.
        sdltest::windowEvent(event == SDL_WINDOWEVENT_MINIMIZED ? SDL_WINDOWEVENT_RESTORED
                                                                : SDL_WINDOWEVENT_FOCUS_GAINED);
        // A single turn delivers the restore or focus-gained event. The app is Active again, but
        // no alert is shown.
        host_->turn();
        EXPECT_EQ(ui::Application::sharedApplication().applicationState(), ui::ApplicationState::Active);
        EXPECT_FALSE(shownAlert());
        host_.reset();
        session_.reset();
        sdk::RatingPrompt::setShared(sdk::RatingPrompt::create());
        ui::Application::resetSharedApplication();
    }
}

TEST_F(AlertEndToEnd, textTypedIntoAPromptReachesItsValidatorAndARefusalIsShownAndAnswered) {
    // With no network the rating alert never appears, so the prompt is the only alert shown.
    launch(std::nullopt);  // no network: no rating alert in the way
    std::vector<std::string> validated;
    // The validator records each text it gets, sets a message and returns false. That refusal
    // should replace the prompt with an error alert carrying the message.
    QXUtility::getInputWithPlaceholder("", [&](const std::string& text, std::optional<std::string>* message) {
        validated.push_back(text);
        *message = "Names start with a capital";
        return false;
    });
    auto prompt = shownAlert();
    ASSERT_TRUE(prompt);
    host_->turn();

    // "ho" plus "x" gives "hox"; the backspace removes the "x" and the last type completes the
    // text asserted below.
    sdltest::type("ho");
    sdltest::type("x");
    sdltest::key(SDLK_BACKSPACE);
    sdltest::type("liday \xE5\xA4\x9C");  // "holiday 夜"
    host_->turn();
    EXPECT_EQ(prompt->textFieldAtIndex(0)->text(), "holiday \xE5\xA4\x9C");
    // Clicks the prompt's first other button to submit the typed text.
    sdltest::click(buttonOnScreen(*prompt, prompt->firstOtherButtonIndex()), host_->scale());
    // Waits until the validator has run and a different alert has replaced the prompt.
    ASSERT_TRUE(runUntil([&] { return !validated.empty() && shownAlert() && shownAlert() != prompt; }));
    EXPECT_EQ(validated, (std::vector<std::string>{"holiday \xE5\xA4\x9C"}));

    auto error = shownAlert();
    EXPECT_EQ(error->title(), "Error");
    EXPECT_EQ(error->message(), "Names start with a capital");
    sdltest::click(buttonOnScreen(*error, 0), host_->scale());
    // Clicking the error alert's only button, index 0, leaves no alert shown.
    ASSERT_TRUE(runUntil([] { return shownAlert() == nullptr; }));
}

}  // namespace
