/*
 * Checks the application's lifecycle of inactive, active and background states plus termination.
 * Each call to become active, resign, enter background, enter foreground or terminate must pass
 * through any states in between, telling the delegate and then posting the matching notification
 * for each one, and must do nothing when there is no state to leave. The fixture logs delegate
 * calls and notifications into one vector so their interleaving is compared as a whole. Each case
 * rebuilds the shared application and the observers, runs its setup steps, clears the log and then
 * runs one step.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/ApplicationDelegate.h"

namespace {

using ui::Application;
using ui::ApplicationState;

// Writes each delegate call and each notification into one log, in the order they come.
class RecordingDelegate : public ui::ApplicationDelegate {
public:
    // Holds a reference to the fixture's log, so the log must outlive the delegate.
    explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}
    void applicationWillResignActive(Application&) override { log_.push_back("delegate resign"); }
    void applicationDidEnterBackground(Application&) override { log_.push_back("delegate background"); }
    void applicationWillEnterForeground(Application&) override { log_.push_back("delegate foreground"); }
    void applicationDidBecomeActive(Application&) override { log_.push_back("delegate active"); }
    void applicationWillTerminate(Application&) override { log_.push_back("delegate terminate"); }

private:
    std::vector<std::string>& log_;
};

class ApplicationLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        Application::resetSharedApplication();
        app().setDelegate(delegate_);
        const std::pair<const char*, const char*> names[] = {
            {Application::kWillResignActiveNotification, "posted resign"},
            {Application::kDidEnterBackgroundNotification, "posted background"},
            {Application::kWillEnterForegroundNotification, "posted foreground"},
            {Application::kDidBecomeActiveNotification, "posted active"},
            {Application::kWillTerminateNotification, "posted terminate"},
        };
        for (const auto& [name, line] : names) {
            ns::NotificationCenter::defaultCenter().addObserver(
                this, name, ns::objectIdentity(&app()), [this, line = std::string(line)](const ns::Notification&) {
                    log_.push_back(line);
                });
        }
    }
    void TearDown() override {
        // Removes every observer registered under this fixture, so the next SetUp does not log
        // each notification twice.
        ns::NotificationCenter::defaultCenter().removeObserver(this);
        Application::resetSharedApplication();
    }
    static Application& app() { return Application::sharedApplication(); }

    std::vector<std::string> log_;
    // log_ is declared before delegate_, so the delegate's reference binds to a vector that is
    // already constructed.
    std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>(log_);
};

TEST_F(ApplicationLifecycle, eachWindowChangeWalksThroughTheStatesInThePhonesOrder) {
    using Step = std::function<void(Application&)>;
    const Step activate = [](Application& a) { a.becomeActive(); };
    const Step resign = [](Application& a) { a.resignActive(); };
    const Step background = [](Application& a) { a.enterBackground(); };
    const Step foreground = [](Application& a) { a.enterForeground(); };
    const Step terminate = [](Application& a) { a.terminate(); };
    const struct Case {
        const char* name;
        std::vector<Step> before;
        Step step;
        std::vector<std::string> expected;
        // Expected state after the step. A terminated app stays in Background, and later steps
        // change nothing.
        ApplicationState after;
    } cases[] = {
        {"launch finished", {}, activate, {"delegate active", "posted active"}, ApplicationState::Active},
        {"focus lost", {activate}, resign, {"delegate resign", "posted resign"}, ApplicationState::Inactive},
        {"minimised while active",
         {activate},
         background,
         {"delegate resign", "posted resign", "delegate background", "posted background"},
         ApplicationState::Background},
        {"minimised after the focus went",
         {activate, resign},
         background,
         {"delegate background", "posted background"},
         ApplicationState::Background},
        {"restored",
         {activate, background},
         activate,
         {"delegate foreground", "posted foreground", "delegate active", "posted active"},
         ApplicationState::Active},
        {"back to the front, not yet active",
         {activate, background},
         foreground,
         {"delegate foreground", "posted foreground"},
         ApplicationState::Inactive},
        {"closed while active",
         {activate},
         terminate,
         {"delegate resign", "posted resign", "delegate background", "posted background", "delegate terminate",
          "posted terminate"},
         ApplicationState::Background},
        {"closed from the background",
         {activate, background},
         terminate,
         {"delegate terminate", "posted terminate"},
         ApplicationState::Background},
        {"focus lost twice", {activate, resign}, resign, {}, ApplicationState::Inactive},
        {"focus gained while active", {activate}, activate, {}, ApplicationState::Active},
        {"foreground while active", {activate}, foreground, {}, ApplicationState::Active},
        {"anything after terminating", {activate, terminate}, activate, {}, ApplicationState::Background},
    };
    for (const auto& c : cases) {
        // TearDown followed by SetUp gives each case a fresh shared application and a single set
        // of observers.
        TearDown();
        SetUp();
        for (const auto& step : c.before) step(app());
        // Clearing the log after the setup steps leaves only the step under test in it.
        log_.clear();
        c.step(app());
        EXPECT_EQ(log_, c.expected) << c.name;
        EXPECT_EQ(app().applicationState(), c.after) << c.name;
    }
}

TEST_F(ApplicationLifecycle, aFreshApplicationIsInactiveUntilActivatedAndTerminatesOnce) {
    // A new application starts in the inactive state.
    EXPECT_EQ(app().applicationState(), ApplicationState::Inactive);
    app().resignActive();
    EXPECT_TRUE(log_.empty()) << "an app that never became active has nothing to resign";
    app().terminate();
    app().terminate();
    // Terminating from inactive skips resign but still enters the background first, and the second
    // terminate adds nothing.
    EXPECT_EQ(log_, (std::vector<std::string>{"delegate background", "posted background", "delegate terminate",
                                              "posted terminate"}));
    EXPECT_TRUE(app().isTerminated());
}

TEST_F(ApplicationLifecycle, aDelegateThatIsGoneIsNotCalled) {
    app().becomeActive();
    // Dropping the test's only reference: the application does not keep the delegate alive, so
    // only the notification is logged.
    delegate_.reset();
    log_.clear();
    app().resignActive();
    EXPECT_EQ(log_, (std::vector<std::string>{"posted resign"}));
}

}  // namespace
