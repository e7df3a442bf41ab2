/*
 * Tests full-screen interstitial and banner ads that load from the sample feed server's /ads
 * endpoint, on a virtual main-loop clock. The fixture starts the server, resets the shared
 * application and makes a window with one root controller the key window; a Recorder delegate
 * counts callbacks and notes any that arrive off the main thread. Loads run on a global queue and
 * finish on the main loop, so tests either run the loop until an ad is ready or wait for the queue
 * and drain the loop. Presentation and dismissal take 400 virtual milliseconds, and each failure
 * report comes later from the loop, never from inside the call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sdk/ads/BannerView.h"
#include "platform/sdk/ads/Interstitial.h"
#include "platform/sdk/ads/InterstitialViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/FeedServer.h"

namespace {

using ns::millis;

// Counts delegate callbacks so tests can check each one fired exactly as often as expected.
class Recorder : public sdk::InterstitialDelegate {
public:
    int dismissed = 0;
    int failedToPresent = 0;
    bool offMainThread = false;
    void interstitialDidDismissScreen(sdk::Interstitial&) override {
        ++dismissed;
        // OR-assigned so a single off-thread callback stays recorded for the rest of the test.
        offMainThread |= !ns::isMainThread();
    }
    void interstitialDidFailToPresentScreen(sdk::Interstitial&) override {
        ++failedToPresent;
        offMainThread |= !ns::isMainThread();
    }
};

// The sample server on loopback, a bundle without settings (so only the variable names an ad
// endpoint), and a key window whose root controller presents the ads, on the virtual clock.
class AdTest : public ::testing::Test {
protected:
    AdTest() {
        feedserver::FeedServerOptions options;
        options.entries = 20;
        server = std::make_unique<feedserver::FeedServer>(options);
        std::string error;
        EXPECT_TRUE(server->start(&error)) << error;
        // Reset before the window is made key, so this window becomes the key window of a fresh
        // application; the destructor resets again so the next test starts without it.
        ui::Application::resetSharedApplication();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~AdTest() override { ui::Application::resetSharedApplication(); }

    std::string adEndpoint() const { return server->baseUrl() + "/ads"; }

    std::shared_ptr<sdk::Interstitial> readyInterstitial() {
        // The endpoint variable is set only while the ad is created and loads; once ready, the ad
        // no longer needs it.
        testsupport::ScopedEnv endpoint{"CLIPVORA_AD_ENDPOINT", adEndpoint()};
        auto ad = sdk::Interstitial::initWithAdUnitID("ca-app-pub-test/interstitial");
        ad->setDelegate(delegate);
        ad->loadRequest(sdk::AdRequest::request());
        EXPECT_FALSE(ad->isReady());  // loading
        // Loading is asynchronous, so the main loop runs until the ad reports ready; on timeout
        // the expectation fails but the ad is still returned.
        EXPECT_TRUE(main.runUntil([&] { return ad->isReady(); }));
        return ad;
    }

    // Lets every load finish and its result reach the main thread.
    void settleLoads() {
        // Wait for background work to go idle, then drain the main loop so each completion posted
        // back to it runs before the checks.
        ns::dispatch::waitForGlobalIdle();
        main.drain();
    }

    testsupport::TempDir home;
    // Each variable is declared after its directory, so the directory exists when the variable
    // names it, and in reverse order of destruction the variable is restored before the directory
    // goes.
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    testsupport::TempDir bundle;
    testsupport::ScopedEnv bundleEnv{"CLIPVORA_BUNDLE_DIR", bundle.str()};
    testsupport::VirtualMainLoop main;
    std::unique_ptr<feedserver::FeedServer> server;
    std::shared_ptr<ui::Window> window = ui::Window::create();
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<Recorder> delegate = std::make_shared<Recorder>();
};

TEST_F(AdTest, interstitialIsShownFullScreenOnceAndReportsItsDismissal) {
    auto ad = readyInterstitial();
    ad->presentFromRootViewController(*root);
    auto page = std::dynamic_pointer_cast<sdk::InterstitialViewController>(root->presentedViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(ad->isReady());
    // Presenting consumes the ad at once: it is no longer ready and counts as used even before the
    // page has finished appearing.
    EXPECT_TRUE(ad->hasBeenUsed());
    ASSERT_NE(page->imageView()->image(), nullptr);
    EXPECT_EQ(page->imageView()->image()->pixelWidth(), 640);  // the house ad
    EXPECT_EQ(page->view()->window(), window);

    ad->presentFromRootViewController(*root);  // used: no effect, no report
    // After 400 virtual milliseconds the page fills the window's bounds, and the second present
    // has reported no failure.
    main.advance(millis(400));
    EXPECT_EQ(root->presentedViewController(), page);
    EXPECT_EQ(page->view()->frame(), window->bounds());
    EXPECT_EQ(delegate->failedToPresent, 0);

    page->closeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->dismissed, 0);
    // The dismissal is reported only when the 400 ms dismiss transition ends: not at 399 ms,
    // exactly at 400 ms.
    main.advance(millis(399));
    EXPECT_EQ(delegate->dismissed, 0);
    main.advance(millis(1));
    EXPECT_EQ(delegate->dismissed, 1);
    EXPECT_FALSE(delegate->offMainThread);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(page->view()->superview(), nullptr);

    // A second tap on the way out, or after it, reports nothing more.
    page->closeButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    main.advance(ns::seconds(1));
    EXPECT_EQ(delegate->dismissed, 1);
}

TEST_F(AdTest, failedLoadLeavesTheInterstitialNotReadyForGood) {
    // Covers an unset variable, an empty one, a 404 page, a port nobody listens on, and text that
    // is not a URL.
    const std::optional<std::string> endpoints[] = {
        std::nullopt,
        std::string(),
        server->baseUrl() + "/no-ads-here",  // 404
        std::string("http://127.0.0.1:1/ads"),  // nothing listens
        std::string("not an address"),
    };
    for (const auto& endpoint : endpoints) {
        testsupport::ScopedEnv env{"CLIPVORA_AD_ENDPOINT", endpoint};
        auto ad = sdk::Interstitial::initWithAdUnitID("ca-app-pub-test/interstitial");
        ad->setDelegate(delegate);
        ad->loadRequest(sdk::AdRequest::request());
        settleLoads();
        EXPECT_FALSE(ad->isReady()) << endpoint.value_or("(none)");

        // No retry, and presenting does nothing at all.
        testsupport::ScopedEnv good{"CLIPVORA_AD_ENDPOINT", adEndpoint()};
        ad->loadRequest(sdk::AdRequest::request());
        settleLoads();
        EXPECT_FALSE(ad->isReady()) << endpoint.value_or("(none)");
        ad->presentFromRootViewController(*root);
        main.advance(ns::seconds(1));
        EXPECT_EQ(root->presentedViewController(), nullptr);
    }
    EXPECT_EQ(delegate->failedToPresent, 0);
    EXPECT_EQ(delegate->dismissed, 0);
}

TEST_F(AdTest, presentingWhereNothingCanBeShownReportsAFailureLater) {
    struct Case {
        const char* name;
        bool alreadyPresenting;
        bool inWindow;
    };
    // Both cases have a ready ad but nowhere to show it: the presenter is already showing another
    // controller, or it belongs to no window after the application was reset.
    const Case cases[] = {
        {"already presenting", true, true},
        {"no window at all", false, false},
    };
    for (const Case& c : cases) {
        auto presenter = c.inWindow ? root : std::make_shared<ui::ViewController>();
        if (!c.inWindow) ui::Application::resetSharedApplication();
        auto other = std::make_shared<ui::ViewController>();
        if (c.alreadyPresenting) root->presentViewController(other, false);
        auto ad = readyInterstitial();
        const int before = delegate->failedToPresent;

        ad->presentFromRootViewController(*presenter);
        // The failure is reported only once the main loop runs, then exactly once.
        EXPECT_EQ(delegate->failedToPresent, before) << c.name;  // never from inside the call
        main.drain();
        EXPECT_EQ(delegate->failedToPresent, before + 1) << c.name;
        EXPECT_EQ(std::dynamic_pointer_cast<sdk::InterstitialViewController>(presenter->presentedViewController()),
                  nullptr)
            << c.name;
        if (c.alreadyPresenting) root->dismissViewControllerAnimated(false);
        // Lets any pending transition finish before the next case presents again.
        main.advance(ns::seconds(1));
    }
    EXPECT_EQ(delegate->dismissed, 0);
    EXPECT_FALSE(delegate->offMainThread);
}

TEST_F(AdTest, bannerIsTheScreenWideSmartSizeAndShowsTheAdOnceLoaded) {
    struct Case {
        double screenWidth;
        bool endpoint;
    };
    // Two screen widths with a working endpoint, and one without an endpoint to show that a failed
    // load keeps the banner's size.
    const Case cases[] = {{320, true}, {375, true}, {320, false}};
    for (const Case& c : cases) {
        // The main screen is shared by the whole process, so its size is put back to the default
        // after the loop.
        ui::Screen::mainScreen().setSize({c.screenWidth, 667});
        testsupport::ScopedEnv env{"CLIPVORA_AD_ENDPOINT",
                                   c.endpoint ? std::optional<std::string>(adEndpoint()) : std::nullopt};
        auto banner = sdk::BannerView::initWithAdSize(sdk::kAdSizeSmartBannerPortrait);
        banner->setAdUnitID("ca-app-pub-test/banner");
        banner->setRootViewController(root);
        // Smart portrait banners take the full screen width and a height of 50, fixed before any
        // ad loads.
        EXPECT_EQ(banner->bounds().size, (ui::Size{c.screenWidth, 50}));
        banner->loadRequest(sdk::AdRequest::request());
        EXPECT_FALSE(banner->hasAd());
        settleLoads();
        EXPECT_EQ(banner->hasAd(), c.endpoint) << c.screenWidth;
        // A failed load leaves the banner in place and of its size.
        EXPECT_EQ(banner->bounds().size, (ui::Size{c.screenWidth, 50}));
        EXPECT_EQ(banner->rootViewController(), root);
    }
    ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
}

}  // namespace
