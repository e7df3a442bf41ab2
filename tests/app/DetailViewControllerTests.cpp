/*
 * Tests how DetailViewController places and drives an RJPlayer. It either builds its own player or
 * moves a handed-over one into its video area, switches full screen from the player's button, and
 * fades out and releases the player when playback finishes. The fixture resets the shared
 * application, makes a key window, gives the scripted media a three-second duration, and hands the
 * controller a record with this address and a title. All timing runs on the virtual loop through
 * advance.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "app/DetailViewController.h"
#include "app/VideoModel.h"
#include "platform/av/Player.h"
#include "platform/av/scripted/ScriptedMediaLibrary.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "tests/support/TestSupport.h"

namespace {

// Compared with the addresses the scripted media library records as opened.
const std::string kAddress = "http://127.0.0.1/detail.mp4";

// A detail screen on a 320 x 568 screen with a key window, its record playing scripted media
// of three seconds on the virtual clock.
class DetailViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Resetting the shared application keeps status bar state from an earlier test from
        // carrying over.
        ui::Application::resetSharedApplication();
        ui::Screen::mainScreen().setSize(ui::Screen::kDefaultSize);
        window_ = ui::Window::create();
        window_->makeKeyAndVisible();
        av::ScriptedMedia clip;
        clip.duration = av::Time::make(3, 1);
        media_.setDefaultMedia(clip);
        model_ = std::make_shared<VideoModel>();
        model_->setMp4_url(kAddress);
        model_->setTitle("标题 one");
        vc_ = DetailViewController::init();
        vc_->setModel(model_);
    }
    void TearDown() override {
        if (vc_) vc_->releaseVKPlayer();
        if (handed_) handed_->releaseVKPlayer();
        // Ten seconds of virtual time let animations and delayed steps started by the test finish
        // before the controller and application are dropped.
        loop_.advance(ns::seconds(10));
        vc_.reset();
        handed_.reset();
        ui::Application::resetSharedApplication();
    }

    void pressFullScreen(const std::shared_ptr<RJPlayer>& player) {
        player->backView()->setAlpha(1);  // the button acts only while the controls show
        player->fullScreenBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    }
    static std::optional<std::string> titleOf(const std::shared_ptr<RJPlayer>& player) {
        auto label =
            std::dynamic_pointer_cast<ui::Label>(player->storedTitleView()->viewWithTag(RJPlayer::kTitleLabelTag));
        // Answers nullopt when no view with the title tag is a Label.
        return label ? label->text() : std::nullopt;
    }
    bool statusBarHidden() const { return ui::Application::sharedApplication().isStatusBarHidden(); }

    testsupport::VirtualMainLoop loop_;
    av::ScriptedMediaLibrary media_;
    std::shared_ptr<ui::Window> window_;
    std::shared_ptr<VideoModel> model_;
    std::shared_ptr<DetailViewController> vc_;
    std::shared_ptr<RJPlayer> handed_;
};

TEST_F(DetailViewControllerTest, reloadDataWithoutAPlayerPlaysTheRecordInAPlayerTheSizeOfTheVideoArea) {
    vc_->reloadData();

    auto videoView = vc_->videoView();
    ASSERT_TRUE(videoView);
    EXPECT_EQ(videoView->superview(), vc_->view());
    // The video area sits 20 points down, 320 wide and 140 high; the player fills it from its
    // origin.
    EXPECT_EQ(videoView->frame(), (ui::Rect{0, 20, 320, 140}));
    EXPECT_EQ(videoView->backgroundColor(), ui::Color::blackColor());
    EXPECT_EQ(vc_->view()->backgroundColor(), ui::Color::whiteColor());

    auto player = vc_->rjPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->superview(), videoView);
    // The player must be the topmost subview of the video area.
    EXPECT_EQ(videoView->subviews().back(), player);
    EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, 140}));
    EXPECT_EQ(player->screenType(), RJScreenTypeDetail);
    EXPECT_FALSE(player->closeBtn()->isHidden());
    // On the detail screen the close button shows and the title bar is hidden.
    EXPECT_TRUE(player->titleView()->isHidden());
    EXPECT_EQ(player->videoURLStr(), kAddress);
    EXPECT_EQ(titleOf(player), model_->title());
    EXPECT_EQ(media_.openedAddresses(), std::vector<std::string>{kAddress});
}

TEST_F(DetailViewControllerTest, aRecordWithoutAnAddressGivesThePlayerNoAddressAndOpensNothing) {
    model_->setMp4_url(std::nullopt);
    vc_->reloadData();
    auto player = vc_->rjPlayer();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->videoURLStr(), std::nullopt);
    EXPECT_EQ(player->currentItem(), nullptr);
    EXPECT_EQ(player->screenType(), RJScreenTypeDetail);
    loop_.advance(ns::seconds(1));
    // Even after a second of playback time, nothing was opened for a record without an address.
    EXPECT_TRUE(media_.openedAddresses().empty());
}

TEST_F(DetailViewControllerTest, reloadDataWithAHandedOverPlayerMovesThatPlayerIntoTheVideoArea) {
    auto card = ui::View::initWithFrame({0, 300, 320, 180});
    window_->addSubview(card);
    // The handed player sits in a card at y 300 in the window and already plays the same address.
    handed_ = RJPlayer::initWithFrame(card->bounds(), kAddress);
    card->addSubview(handed_);
    vc_->setRjPlayer(handed_);

    vc_->reloadData();
    // Detached while its frame changes over half a second, then in the video area.
    EXPECT_EQ(handed_->superview(), nullptr);
    EXPECT_EQ(handed_->frame(), (ui::Rect{0, 0, 320, 140}));
    // The move takes about half a second: the player is still detached at 490 ms and placed in the
    // video area by 510 ms.
    loop_.advance(ns::millis(490));
    EXPECT_EQ(handed_->superview(), nullptr);
    loop_.advance(ns::millis(20));
    EXPECT_EQ(handed_->superview(), vc_->videoView());
    EXPECT_EQ(handed_->screenType(), RJScreenTypeDetail);
    EXPECT_EQ(vc_->rjPlayer(), handed_);
    // Only the handed player's own open is recorded, so taking it over opens the address no second
    // time.
    EXPECT_EQ(media_.openedAddresses().size(), 1u);
}

// The full-screen button's notification: selected turns the player to full screen with the
// status bar hidden; unselected shows the status bar and moves it back into the video area.
TEST_F(DetailViewControllerTest, theFullScreenButtonTurnsThePlayerAndBringsItBackIntoTheVideoArea) {
    vc_->reloadData();
    auto player = vc_->rjPlayer();
    loop_.advance(ns::seconds(1));

    pressFullScreen(player);
    EXPECT_TRUE(statusBarHidden());
    EXPECT_EQ(player->superview(), window_);
    // In full screen the player is rotated by minus a quarter turn in the window, and its frame
    // covers the whole 320 x 568 screen.
    EXPECT_EQ(player->transform(), ui::AffineTransform::makeRotation(-std::numbers::pi / 2));
    EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, 568}));
    EXPECT_EQ(player->screenType(), RJScreenTypeFullScreen);

    pressFullScreen(player);
    EXPECT_FALSE(statusBarHidden());
    // The move back takes about half a second, so it is checked just after.
    loop_.advance(ns::millis(510));
    EXPECT_EQ(player->superview(), vc_->videoView());
    EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, 140}));
    EXPECT_EQ(player->transform(), ui::AffineTransform::identity());
    EXPECT_EQ(player->screenType(), RJScreenTypeDetail);
    EXPECT_FALSE(player->fullScreenBtn()->isSelected());
}

// The end of the video fades the player out over 0.3 s and releases it; in full screen it is
// first sent back toward the video area and the status bar returns. Without a player only the
// status bar changes.
TEST_F(DetailViewControllerTest, theEndOfTheVideoFadesThePlayerOutAndReleasesIt) {
    enum class Start { VideoArea, FullScreen, NoPlayer };
    const std::pair<const char*, Start> cases[] = {
        {"in the video area", Start::VideoArea},
        {"in full screen", Start::FullScreen},
        {"with no player", Start::NoPlayer},
    };
    for (const auto& [name, start] : cases) {
        SCOPED_TRACE(name);
        // Hidden at the start of each case, so the check below shows whether the controller showed
        // the status bar. It stays hidden only in the video-area case.
        ui::Application::sharedApplication().setStatusBarHidden(true);
        vc_->reloadData();
        auto player = vc_->rjPlayer();
        loop_.advance(ns::millis(500));
        if (start == Start::FullScreen) pressFullScreen(player);
        if (start == Start::NoPlayer) vc_->releaseVKPlayer();
        int finished = 0;
        // Counts finished-play notifications. In the player cases nothing posts one by hand, so it
        // must come from playing the three-second clip to its end.
        ns::NotificationCenter::defaultCenter().addObserver(&finished, kRJPlayerFinishedPlayNotificationKey, nullptr,
                                                            [&](const ns::Notification&) { ++finished; });
        if (start == Start::NoPlayer) ns::NotificationCenter::defaultCenter().post(kRJPlayerFinishedPlayNotificationKey);
        // Steps of 10 ms, at most 10 s of virtual time, stopping at the first notification.
        for (int step = 0; step < 1000 && finished == 0; ++step) loop_.advance(ns::millis(10));
        // Removed before the next case so no notification is counted into a local that has gone.
        ns::NotificationCenter::defaultCenter().removeObserver(&finished);
        ASSERT_EQ(finished, 1);

        EXPECT_EQ(statusBarHidden(), start == Start::VideoArea);
        if (start != Start::NoPlayer) {
            // Right after the notification, alpha is already at its target of 0 with a 300 ms fade
            // running, and the controller still holds the player.
            EXPECT_EQ(player->alpha(), 0);
            const auto* fade = player->animationForKey("alpha");
            ASSERT_TRUE(fade);
            EXPECT_EQ(fade->duration, ns::millis(300));
            EXPECT_EQ(vc_->rjPlayer(), player);
            if (start == Start::FullScreen) {
                EXPECT_EQ(player->transform(), ui::AffineTransform::identity());
                EXPECT_EQ(player->frame(), (ui::Rect{0, 0, 320, 140}));
            }
            // Once the 300 ms fade ends, the controller has dropped the player and the player has
            // let go of its inner player.
            loop_.advance(ns::millis(300));
            EXPECT_EQ(vc_->rjPlayer(), nullptr);
            EXPECT_EQ(player->player(), nullptr);
            // The move back from full screen ends after the release and puts nothing back.
            loop_.advance(ns::millis(300));
            EXPECT_EQ(player->superview(), nullptr);
            EXPECT_TRUE(vc_->videoView()->subviews().empty());
        }
        EXPECT_EQ(vc_->rjPlayer(), nullptr);
        loop_.advance(ns::seconds(1));
    }
}

TEST_F(DetailViewControllerTest, aScreenThatGoesLeavesItsPlayerPlayingAndHearsNoMoreNotifications) {
    vc_->reloadData();
    auto player = vc_->rjPlayer();
    std::weak_ptr<DetailViewController> gone = vc_;
    vc_.reset();
    // Expired proves that nothing else, neither the player nor the notification center, keeps the
    // controller alive.
    ASSERT_TRUE(gone.expired());

    ns::NotificationCenter::defaultCenter().post(kRJPlayerFinishedPlayNotificationKey);
    loop_.advance(ns::seconds(1));
    EXPECT_TRUE(player->player());
    // A finished notification after the controller has gone leaves the player playing and fully
    // visible.
    EXPECT_EQ(player->alpha(), 1);
    // Released by hand, because TearDown releases only through vc_ and handed_.
    player->releaseVKPlayer();
}

}  // namespace
