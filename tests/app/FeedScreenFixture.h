#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/ViewController.h"
#include "platform/foundation/PlistValue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"
#include "tools/feedserver/FeedServer.h"

namespace feedtest {

// A feed screen in a navigation controller in a key window, against the sample feed on
// loopback, with its own home, analytics service and a virtual main loop.
class FeedScreenFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Application::resetSharedApplication();
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
        sdk::Analytics::setShared(std::make_shared<sdk::Analytics>());
    }
    void TearDown() override {
        ui::Application::resetSharedApplication();
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
    }

    void startServer(std::size_t entries = 5010) {
        feedserver::FeedServerOptions o;
        o.entries = entries;
        server_ = std::make_unique<feedserver::FeedServer>(o);
        std::string error;
        ASSERT_TRUE(server_->start(&error)) << error;
        feedHost_.reset();  // put the old value back before setting the new one
        feedHost_ = std::make_unique<testsupport::ScopedEnv>("CLIPVORA_FEED_HOST", server_->baseUrl());
    }

    // The online parameters as the last refresh of the analytics service left them.
    static void setOnlineParams(const std::map<std::string, std::string>& params) {
        ns::PlistValue::Dictionary d;
        for (const auto& [k, v] : params) d[k] = ns::PlistValue(v);
        ns::UserDefaults::standardUserDefaults()->setObject(ns::PlistValue(d),
                                                             sdk::Analytics::kOnlineConfigDefaultsKey);
    }

    // Offsets handed out in order; the last one repeats.
    void fixOffsets(std::deque<std::uint32_t> offsets) { offsets_ = std::move(offsets); }

    // Builds the screen (its set-up runs now) and shows it; the first page is asked for on the
    // next turn of the loop.
    std::shared_ptr<ViewController> showScreen() {
        auto vc = ViewController::init();
        if (!offsets_.empty()) {
            vc->setRandomUniform([this](std::uint32_t upper) {
                upperBounds_.push_back(upper);
                const auto v = offsets_.front();
                if (offsets_.size() > 1) offsets_.pop_front();
                return v;
            });
        }
        nav_ = ui::NavigationController::initWithRootViewController(vc);
        window_ = ui::Window::create();
        window_->setRootViewController(nav_);
        window_->makeKeyAndVisible();
        return vc;
    }

    // Runs the loop until the predicate holds (waiting in real time for replies), then lets the
    // queued reload and layout happen.
    void waitFor(const std::function<bool()>& pred) {
        ASSERT_TRUE(loop_.runUntil(pred));
        loop_.drain();
        window_->layoutIfNeeded();
    }

    // The action of a refresh control runs once its inset has grown.
    void settleControls() {
        loop_.advance(ns::millis(300));
        window_->layoutIfNeeded();
    }

    testsupport::TempDir home_;
    testsupport::ScopedEnv homeEnv_{"CLIPVORA_HOME", home_.str()};
    testsupport::ScopedEnv keychainEnv_{"CLIPVORA_KEYCHAIN_DIR", home_.str() + "/keychain"};
    testsupport::ScopedEnv adEnv_{"CLIPVORA_AD_ENDPOINT", std::string()};
    testsupport::VirtualMainLoop loop_;
    std::unique_ptr<feedserver::FeedServer> server_;
    std::unique_ptr<testsupport::ScopedEnv> feedHost_;
    std::shared_ptr<ui::NavigationController> nav_;
    std::shared_ptr<ui::Window> window_;
    std::deque<std::uint32_t> offsets_;
    std::vector<std::uint32_t> upperBounds_;
};

}  // namespace feedtest
