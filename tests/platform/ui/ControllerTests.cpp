/*
 * Exercises view-controller lifecycle, navigation layout, window root replacement, modal
 * presentation and application-level state against a virtual main loop that the tests advance by
 * hand. Each test builds a window, hands it a root controller and shows it with makeKeyAndVisible.
 * It then drains or advances the loop so that deferred callbacks, such as didAppear or a
 * presentation's completion, run. The shared application is reset before and after every test, and
 * the main screen size is restored afterwards, because both are process-wide and would otherwise
 * carry over into later tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace {

// Appends each lifecycle callback it receives to log, in order, so tests can compare the exact
// sequence; viewDidLoad also sets a title and fills the view with a table sized to the view's
// bounds.
class Screen : public ui::ViewController {
public:
    std::vector<std::string> log;
    // Created in viewDidLoad, so it stays null until the view is first loaded.
    std::shared_ptr<ui::TableView> table;
    void viewDidLoad() override {
        log.push_back("didLoad");
        setTitle("Clipvora");
        table = ui::TableView::create(view()->bounds());
        view()->addSubview(table);
    }
    void viewWillAppear(bool) override { log.push_back("willAppear"); }
    void viewDidAppear(bool) override { log.push_back("didAppear"); }
    void viewWillDisappear(bool) override { log.push_back("willDisappear"); }
    void viewDidDisappear(bool) override { log.push_back("didDisappear"); }
};

struct ControllerFixture : ::testing::Test {
    testsupport::VirtualMainLoop main;
    void SetUp() override { ui::Application::resetSharedApplication(); }
    void TearDown() override {
        ui::Application::resetSharedApplication();
        // The size loop in the first test changes the process-wide main screen, so without this
        // later tests would start at 375 x 667.
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
    }
};

TEST_F(ControllerFixture, navigationShowsTheTitleUnderTheStatusBarAndInsetsTheTable) {
    // The same checks at two screen sizes show that the bar and view frames follow the screen
    // width and height rather than fixed values.
    for (ui::Size size : {ui::Size{320, 568}, ui::Size{375, 667}}) {
        ui::Screen::mainScreen().setSize(size);
        auto window = ui::Window::create();
        auto screen = std::make_shared<Screen>();
        auto nav = ui::NavigationController::initWithRootViewController(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        EXPECT_EQ(ui::Application::sharedApplication().keyWindow(), window);

        // willAppear arrives synchronously from makeKeyAndVisible, while didAppear is queued and
        // only runs once the loop is drained.
        EXPECT_EQ(screen->log, (std::vector<std::string>{"didLoad", "willAppear"}));
        main.drain();
        EXPECT_EQ(screen->log, (std::vector<std::string>{"didLoad", "willAppear", "didAppear"}));
        // The 44-point bar sits at y 20, below the status bar.
        EXPECT_EQ(nav->navigationBar()->frame(), (ui::Rect{0, 20, size.width, 44}));
        EXPECT_EQ(nav->navigationBar()->title(), "Clipvora");
        EXPECT_EQ(screen->view()->frame(), (ui::Rect{0, 0, size.width, size.height}));
        // The table's top inset is 20 + 44 = 64 and its offset starts at -64, so the first row
        // begins just under the bar even though the controller's view spans the screen from y 0.
        EXPECT_EQ(screen->table->contentInset().top, 64);
        EXPECT_EQ(screen->table->contentOffset().y, -64);
        EXPECT_EQ(screen->navigationController(), nav);
    }
}

TEST_F(ControllerFixture, aWindowsRootViewLoadsWhenTheWindowIsShown) {
    auto window = ui::Window::create();
    auto screen = std::make_shared<Screen>();
    window->setRootViewController(screen);
    // Setting the root alone does not load the view or add anything to the window; that waits
    // until the window is shown.
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_TRUE(window->subviews().empty());

    window->makeKeyAndVisible();
    EXPECT_EQ(screen->log, (std::vector<std::string>{"didLoad", "willAppear"}));
    EXPECT_EQ(screen->view()->superview(), window);

    // A shown window puts a new root in at once.
    auto next = std::make_shared<Screen>();
    window->setRootViewController(next);
    EXPECT_EQ(next->view()->superview(), window);
    EXPECT_EQ(screen->view()->superview(), nullptr);
}

TEST_F(ControllerFixture, theNavigationBarFollowsTheStatusBarWithoutScrollingTheContent) {
    auto window = ui::Window::create();
    auto screen = std::make_shared<Screen>();
    auto nav = ui::NavigationController::initWithRootViewController(screen);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    main.drain();
    window->layoutIfNeeded();
    auto& app = ui::Application::sharedApplication();

    // Hiding the status bar moves the bar up to y 0 and changes its position from TopAttached to
    // Top, while the table's inset and offset stay at 64.
    app.setStatusBarHidden(true);
    window->layoutIfNeeded();
    EXPECT_EQ(nav->navigationBar()->frame(), (ui::Rect{0, 0, 320, 44}));
    EXPECT_EQ(nav->navigationBar()->barPosition(), ui::BarPosition::Top);
    // A scroll here would tell the feed that its rows moved.
    EXPECT_EQ(screen->table->contentInset().top, 64);
    EXPECT_EQ(screen->table->contentOffset().y, -64);

    // Showing the status bar again restores y 20 and TopAttached, and the offset is still -64.
    app.setStatusBarHidden(false);
    window->layoutIfNeeded();
    EXPECT_EQ(nav->navigationBar()->frame(), (ui::Rect{0, 20, 320, 44}));
    EXPECT_EQ(nav->navigationBar()->barPosition(), ui::BarPosition::TopAttached);
    EXPECT_EQ(screen->table->contentOffset().y, -64);
}

TEST_F(ControllerFixture, modalPresentationCoversTheWindowAndCallsBackAfterItsSlide) {
    auto window = ui::Window::create();
    auto screen = std::make_shared<Screen>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    main.drain();
    // Cleared so that only the callbacks caused by the presentation are compared below.
    screen->log.clear();

    auto modal = std::make_shared<Screen>();
    bool presented = false;
    screen->presentViewController(modal, true, [&] { presented = true; });
    EXPECT_EQ(modal->view()->superview(), window);
    EXPECT_EQ(window->subviews().back(), modal->view());
    EXPECT_EQ(modal->view()->frame(), window->bounds());  // model value at once
    // The slide runs as an animation on center, still attached while the frame already holds its
    // final value.
    EXPECT_NE(modal->view()->animationForKey("center"), nullptr);
    // One unit short of kPresentSeconds the completion has not run, and the last unit runs it, so
    // it fires exactly at the end of the slide.
    main.advance(ns::seconds(ui::ViewController::kPresentSeconds) - 1);
    EXPECT_FALSE(presented);
    main.advance(1);
    EXPECT_TRUE(presented);
    // The presenting screen gets only willDisappear and didDisappear while the modal covers it.
    EXPECT_EQ(screen->log, (std::vector<std::string>{"willDisappear", "didDisappear"}));
    EXPECT_EQ(modal->presentingViewController(), screen);

    // The checks follow a drain, so any deferred part of the dismissal has already run.
    modal->dismissViewControllerAnimated(false);
    main.drain();
    EXPECT_EQ(modal->view()->superview(), nullptr);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(ControllerFixture, applicationStatusBarResignAndOpenURL) {
    auto& app = ui::Application::sharedApplication();
    EXPECT_FALSE(app.isStatusBarHidden());
    app.setStatusBarHidden(true);
    EXPECT_TRUE(app.isStatusBarHidden());

    // Only the address of observer is used, as the key to register the block and remove it again.
    int resigned = 0;
    int observer = 0;
    ns::NotificationCenter::defaultCenter().addObserver(&observer, std::string(ui::Application::kWillResignActiveNotification),
                                                        nullptr, [&](const ns::Notification&) { ++resigned; });
    // The pair of calls yields exactly one will-resign notification.
    app.becomeActive();
    app.resignActive();
    // Removed before the checks because the block captures resigned by reference and must not
    // outlive the test.
    ns::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(resigned, 1);

    EXPECT_FALSE(app.openURL("itms-apps://example"));  // no hook: nothing opens
    std::vector<std::string> opened;
    // Once a handler is set, openURL passes the URL to it and returns the handler's result.
    app.setOpenURLHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(app.openURL("itms-apps://example"));
    EXPECT_EQ(opened, (std::vector<std::string>{"itms-apps://example"}));
}

}  // namespace
