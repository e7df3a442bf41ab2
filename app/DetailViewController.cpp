/*
 * Plays one record in a video area added to the view when it loads. reloadData registers the
 * player observers. It then either moves a handed-over player into the detail area or makes or
 * reuses a player for the record. Finish and full-screen-button notifications reach the controller
 * only through weak references, so they stop once it is gone. At the end of a video, PlayerHosting
 * fades the player out, and the controller then releases it. The destructor removes the
 * observations.
 */
#include "app/DetailViewController.h"

#include "app/PlayerHosting.h"
#include "app/VideoModel.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/sdk/logging/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Color.h"
#include "player/RJPlayer.h"
#include "player/RJPlayerNotifications.h"
#include "player/ViewGeometry.h"

std::shared_ptr<DetailViewController> DetailViewController::init() {
    return std::make_shared<DetailViewController>();
}

DetailViewController::~DetailViewController() {
    // Logs the controller's name at the info flag as it goes.
    sdk::Log::shared().log(true, sdk::LogLevelAll, sdk::LogFlagInfo, 0, __FILE__, __func__, __LINE__, std::nullopt,
                           ns::stringWithFormat("%@ dealloc", std::optional<std::string>("DetailViewController")));
    // A player still shown here is not released: its own teardown runs when it goes.
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<DetailViewController> DetailViewController::self() {
    // Valid only once a shared_ptr owns the controller; addObserver and videoDidFinished depend on
    // it.
    return std::static_pointer_cast<DetailViewController>(shared_from_this());
}

void DetailViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    // The area spans the view's width at load time, kVideoHeight tall and kVideoTop from the top:
    // on a view 320 wide the frame is (0, 20, 320, 140).
    videoView_ = ui::View::initWithFrame({0, kVideoTop, ViewGeometry::width(view().get()), kVideoHeight});
    videoView_->setBackgroundColor(ui::Color::blackColor());
    view()->addSubview(videoView_);
}

void DetailViewController::reloadData() {
    addObserver();
    view()->setBackgroundColor(ui::Color::whiteColor());
    // A player set before this call is moved into the video area, not replaced.
    if (rjPlayer_) {
        toDetial();
    } else {
        startPlayVideo(nullptr);
    }
}

void DetailViewController::addObserver() {
    std::weak_ptr<DetailViewController> weak = self();
    auto& center = ns::NotificationCenter::defaultCenter();
    center.addObserver(this, kRJPlayerFinishedPlayNotificationKey, nullptr, [weak](const ns::Notification& n) {
        if (auto s = weak.lock()) s->videoDidFinished(n);
    });
    center.addObserver(this, kRJPlayerFullScreenBtnNotificationKey, nullptr, [weak](const ns::Notification& n) {
        if (auto s = weak.lock()) s->fullScreenBtnClick(n);
    });
}

void DetailViewController::startPlayVideo(ui::Button*) {
    view();  // the video area comes with the view
    const std::optional<std::string> address = model_ ? model_->mp4_url() : std::nullopt;
    // A reused player is taken out of its current parent first and pointed at the new address.
    // Without a record, the address is absent.
    if (rjPlayer_) {
        rjPlayer_->removeFromSuperview();
        rjPlayer_->setVideoURLStr(address);
    } else {
        rjPlayer_ = RJPlayer::initWithFrame(videoView_->bounds(), address);
    }
    // The mode and title are set on new and reused players alike, before the player joins the
    // video area.
    rjPlayer_->setScreenType(RJScreenTypeDetail);
    rjPlayer_->setPlayTitle(model_ ? model_->title() : std::nullopt);
    videoView_->addSubview(rjPlayer_);
    videoView_->bringSubviewToFront(rjPlayer_);
}

void DetailViewController::toDetial() {
    if (rjPlayer_) rjPlayer_->toDetailScreen(videoView_);
}

void DetailViewController::toCell() { toDetial(); }

void DetailViewController::toFullScreenWithInterfaceOrientation(long orientation) {
    if (rjPlayer_) rjPlayer_->toFullScreenWithInterfaceOrientation(orientation);
}

void DetailViewController::fullScreenBtnClick(const ns::Notification& notification) {
    // When PlayerHosting reads the notification as true, the player goes full screen in landscape
    // left; otherwise it returns to the detail area.
    if (PlayerHosting::statusBarForFullScreenButton(notification)) {
        toFullScreenWithInterfaceOrientation(PlayerHosting::kLandscapeLeft);
    } else {
        toCell();
    }
}

void DetailViewController::videoDidFinished(const ns::Notification&) {
    // No player counts as full screen: the status bar still comes back.
    if (!rjPlayer_ || rjPlayer_->screenType() == RJScreenTypeFullScreen) {
        toCell();
        ui::Application::sharedApplication().setStatusBarHidden(false);
    }
    // The move back and the fade start together.
    auto strong = self();
    // strong keeps the controller alive until both callbacks have run. The getter reads rjPlayer_
    // when it is called, and releaseVKPlayer clears it.
    PlayerHosting::fadeOutAndRelease([strong] { return strong->rjPlayer_; }, [strong] { strong->releaseVKPlayer(); });
}

void DetailViewController::releaseVKPlayer() {
    // The player's own release runs before the reference is dropped, and it is skipped when there
    // is no player.
    if (rjPlayer_) rjPlayer_->releaseVKPlayer();
    rjPlayer_.reset();
}
