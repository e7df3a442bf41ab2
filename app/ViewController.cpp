#include "app/ViewController.h"

#include <algorithm>
#include <limits>

#include "app/Config.h"
#include "app/DetailViewController.h"
#include "app/PlayerHosting.h"
#include "app/QZHelper.h"
#include "app/QZVideoCell.h"
#include "app/VideoModel.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Settings.h"
#include "platform/sdk/ads/AdRequest.h"
#include "platform/sdk/ads/AdSize.h"
#include "platform/sdk/ads/BannerView.h"
#include "platform/sdk/logging/Log.h"
#include "platform/sdk/refresh/RefreshFooter.h"
#include "platform/sdk/refresh/RefreshHeader.h"
#include "platform/sdk/timer/BlockTimer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "player/RJPlayerNotifications.h"
#include "player/ViewGeometry.h"

namespace {

// Process-wide, as the hit rule counts taps across every feed screen of the run.
std::int64_t gHitsCount = 0;

// Longer than any run: keeps seconds-to-nanoseconds conversions inside the clock's range.
constexpr std::int64_t kLongestTimerSeconds = 1'000'000'000;

ViewController::RandomUniform defaultRandom() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](std::uint32_t upperBound) {
        return std::uniform_int_distribution<std::uint32_t>(0, upperBound - 1)(*engine);
    };
}

}  // namespace

std::shared_ptr<ViewController> ViewController::init() { return std::make_shared<ViewController>(); }

ViewController::ViewController() : random_(defaultRandom()) {}

ViewController::~ViewController() {
    sdk::Log::shared().log(true, sdk::LogLevelAll, sdk::LogFlagInfo, 0, __FILE__, __func__, __LINE__, std::nullopt,
                           ns::stringWithFormat("%@ dealloc", std::optional<std::string>("ViewController")));
    ns::NotificationCenter::defaultCenter().removeObserver(this);
    releaseVKPlayer();
}

std::shared_ptr<ViewController> ViewController::self() {
    return std::static_pointer_cast<ViewController>(shared_from_this());
}

void ViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    setTitle(ns::Bundle::mainBundle()->localizedStringForKey("Clipvora", std::string()));
    view()->addSubview(table());
    table()->registerClass<QZVideoCell>(kReuseIdentifier);
    addPullRefresh();
    std::weak_ptr<ViewController> weak = self();
    ns::NotificationCenter::defaultCenter().addObserver(this, kRJPlayerPopDetailNotificationKey, nullptr,
                                                        [weak](const ns::Notification& n) {
                                                            if (auto s = weak.lock()) s->popDetail(n);
                                                        });
    addObserver();
    interstitialAd_ = QZHelper::createAndLoadInterstitialAdWithUnitId(Config::d()->adUnitIdInterstitial(), weak);
    tryShowLauchInterstitialAd();
    toggleBannerAd(false);
}

void ViewController::viewDidAppear(bool animated) {
    ui::ViewController::viewDidAppear(animated);
    loadData();
}

void ViewController::loadData() {
    if (dataSource_.empty()) refreshData();
}

const std::shared_ptr<ui::TableView>& ViewController::table() {
    if (!table_) {
        table_ = ui::TableView::create(view()->bounds());
        table_->setDataSource(self());
        table_->setTableDelegate(self());
        table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    }
    return table_;
}

std::string ViewController::pageURLString(std::int64_t offset) {
    std::string host = ns::Settings::stringForKey("FEED_HOST").value_or("");
    // The setting may carry its scheme; the feed is plain HTTP otherwise.
    if (host.find("://") == std::string::npos) host = "http://" + host;
    while (!host.empty() && host.back() == '/') host.pop_back();
    return host + "/nc/video/home/" + std::to_string(offset) + "-10.html";
}

void ViewController::refreshData() {
    startPos_ = static_cast<std::int32_t>(random_(kOffsetRange));
    auto strong = self();
    DataManager::shareManager()->getSIDArrayWithURLString(
        pageURLString(startPos_),
        [strong](const DataManager::SidList&, const DataManager::VideoList& videos) {
            strong->refreshSucceeded(videos);
        },
        [](const ns::Error&) {});
}

void ViewController::refreshSucceeded(const DataManager::VideoList& videos) {
    dataSource_ = videos;
    auto strong = self();
    ns::dispatch::mainAsync([strong] {
        strong->reloadTable();
        if (strong->header_) strong->header_->endRefreshing();
    });
}

void ViewController::footerRefreshing() {
    const std::size_t n = dataSource_.size();
    const std::int64_t offset = static_cast<std::int64_t>(startPos_) + static_cast<std::int64_t>(n - n % kPageSize);
    auto strong = self();
    DataManager::shareManager()->getSIDArrayWithURLString(
        pageURLString(offset),
        [strong](const DataManager::SidList&, const DataManager::VideoList& videos) {
            strong->loadMoreSucceeded(videos);
        },
        [](const ns::Error&) {});
    // The footer does not wait for its page.
    if (footer_) footer_->endRefreshing();
}

void ViewController::loadMoreSucceeded(const DataManager::VideoList& videos) {
    dataSource_.insert(dataSource_.end(), videos.begin(), videos.end());
    auto strong = self();
    ns::dispatch::mainAsync([strong] {
        strong->reloadTable();
        if (strong->footer_) strong->footer_->endRefreshing();
    });
}

void ViewController::addPullRefresh() {
    std::weak_ptr<ViewController> weak = self();
    header_ = sdk::RefreshHeader::headerWithRefreshingBlock([weak] {
        if (auto s = weak.lock()) s->refreshData();
    });
    header_->setAutomaticallyChangeAlpha(true);
    // The table holds its controls, so they hold the screen weakly.
    footer_ = sdk::RefreshFooter::footerWithRefreshingBlock([weak] {
        if (auto s = weak.lock()) s->footerRefreshing();
    });
    sdk::attachHeader(table(), header_);
    sdk::attachFooter(table(), footer_);
}

void ViewController::reloadTable() {
    table()->reloadData();
    if (footer_) footer_->setHidden(table()->numberOfRowsInSection(0) == 0);
    floatPlayerWithoutCard();
}

void ViewController::floatPlayerWithoutCard() {
    if (!rjPlayer_) return;
    const auto home = rjPlayer_->superview();
    if (!home || home == ui::Application::sharedApplication().keyWindow()) return;
    // A refresh that failed, came back empty or shorter than the playing row takes the player's
    // card away with the row. The clip goes on in the floating window, where it can be watched,
    // paused and closed, as whenever its row has no card.
    const auto card = cardOfCurrentRow();
    if (!card || home != card->backView()) toSmallScreen();
}

long ViewController::numberOfRowsInSection(ui::TableView&, long) { return static_cast<long>(dataSource_.size()); }

double ViewController::rowHeight() { return ui::Screen::mainScreen().bounds().size.width * 9.5 * 0.0625; }

std::optional<double> ViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
    return rowHeight();
}

std::shared_ptr<ui::TableViewCell> ViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QZVideoCell>(tableView.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    if (!cell) cell = QZVideoCell::initWithStyle(ui::TableViewCellStyle::Default, kReuseIdentifier);
    // The list changes at once while the table reloads a turn later; a row past its end gets an
    // empty card rather than a read outside the list.
    const bool inList = indexPath.row >= 0 && static_cast<std::size_t>(indexPath.row) < dataSource_.size();
    cell->setModel(inList ? dataSource_[static_cast<std::size_t>(indexPath.row)] : nullptr);
    cell->setNeedsLayout();
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->playBtn()->addTarget(self(), &ViewController::startPlayVideo, ui::ControlEvent::TouchUpInside);
    cell->playBtn()->setTag(indexPath.row);
    return cell;
}

void ViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void ViewController::toggleBannerAd(bool flag) {
    if (bannerAd_) return;
    bannerAd_ = sdk::BannerView::initWithAdSize(sdk::kAdSizeSmartBannerPortrait);
    bannerAd_->setAdUnitID(Config::d()->adUnitIdBanner());
    bannerAd_->setRootViewController(self());
    view()->addSubview(bannerAd_);
    const ui::Rect bounds = view()->bounds();
    const double h = bannerAd_->bounds().size.height;
    bannerAd_->setCenter({bounds.size.width * 0.5, bounds.size.height - h * 0.5});
    bannerAd_->loadRequest(sdk::AdRequest::request());
    ui::Rect frame = table()->frame();
    frame.size.height -= h;
    table()->setFrame(frame);
}

void ViewController::tryShowLauchInterstitialAd() {
    auto strong = self();
    sdk::BlockTimer::scheduledTimer(kLaunchInterstitialDelay, [strong] {
        const std::int64_t n = QZHelper::secondsOfShowHomeInterstitialAdAfterLaunch();
        if (n < 1) return;
        const auto seconds = static_cast<double>(std::min(n, kLongestTimerSeconds));
        sdk::BlockTimer::scheduledTimer(seconds, [strong] { strong->doPresentInterstitialAd(); });
    });
}

void ViewController::tryShowHitsInterstitialAd() {
    const std::int64_t n = QZHelper::howManyHitsForOneInterstitialAd(kDefaultHitsForOneInterstitial);
    if (n < 1) return;
    const std::int64_t old = gHitsCount;
    if (gHitsCount < std::numeric_limits<std::int64_t>::max()) ++gHitsCount;
    if (old % n == 0) doPresentInterstitialAd();
}

void ViewController::doPresentInterstitialAd() {
    auto strong = self();
    sdk::BlockTimer::scheduledTimer(kPresentInterstitialDelay, [strong] {
        // Readiness is asked when the delay ends; an ad that is not ready then is skipped for good.
        if (strong->interstitialAd_ && strong->interstitialAd_->isReady()) {
            strong->interstitialAd_->presentFromRootViewController(*strong);
        }
    });
}

void ViewController::replaceInterstitial() {
    interstitialAd_ = QZHelper::createAndLoadInterstitialAdWithUnitId(Config::d()->adUnitIdInterstitial(), self());
}

void ViewController::interstitialDidDismissScreen(sdk::Interstitial&) { replaceInterstitial(); }

void ViewController::interstitialDidFailToPresentScreen(sdk::Interstitial&) { replaceInterstitial(); }

std::int64_t ViewController::hitsCount() { return gHitsCount; }

void ViewController::setHitsCount(std::int64_t count) { gHitsCount = count; }

void ViewController::addObserver() {
    std::weak_ptr<ViewController> weak = self();
    auto& center = ns::NotificationCenter::defaultCenter();
    // A second call (the player's return from the detail screen) replaces the registrations, so
    // each handler still runs once per notification.
    for (const char* name : {kRJPlayerFinishedPlayNotificationKey, kRJPlayerFullScreenBtnNotificationKey,
                             kRJPlayerCloseVideoNotificationKey}) {
        center.removeObserver(this, std::string(name));
    }
    center.addObserver(this, kRJPlayerFinishedPlayNotificationKey, nullptr, [weak](const ns::Notification& n) {
        if (auto s = weak.lock()) s->videoDidFinished(n);
    });
    center.addObserver(this, kRJPlayerFullScreenBtnNotificationKey, nullptr, [weak](const ns::Notification& n) {
        if (auto s = weak.lock()) s->fullScreenBtnClick(n);
    });
    center.addObserver(this, kRJPlayerCloseVideoNotificationKey, nullptr, [weak](const ns::Notification& n) {
        if (auto s = weak.lock()) s->closeTheVideo(n);
    });
}

std::shared_ptr<ui::View> ViewController::currentBackView() const {
    return currentCell_ ? currentCell_->backView() : nullptr;
}

long ViewController::playerScreenType() const {
    return rjPlayer_ ? static_cast<long>(rjPlayer_->screenType()) : static_cast<long>(RJScreenTypeFullScreen);
}

void ViewController::startPlayVideo(ui::Button& sender) {
    const long row = sender.tag();
    // The list changes at once while the table reloads a turn later: a tap on a card whose row
    // has just left the list plays nothing.
    if (row < 0 || static_cast<std::size_t>(row) >= dataSource_.size()) return;
    // A fade-out still running belongs to the video before: the player plays on.
    ++plays_;
    currentIndexPath_ = ui::IndexPath::indexPathForRow(row, 0);
    currentCell_ = cardOfCurrentRow();
    const auto& record = dataSource_[static_cast<std::size_t>(row)];
    const auto container = currentBackView();
    if (rjPlayer_) {
        rjPlayer_->removeFromSuperview();
        rjPlayer_->setVideoURLStr(record->mp4_url());
    } else {
        rjPlayer_ = RJPlayer::initWithFrame(container ? container->bounds() : ui::Rect{}, record->mp4_url());
    }
    rjPlayer_->setPlayTitle(record->title());
    if (container) {
        container->addSubview(rjPlayer_);
        container->bringSubviewToFront(rjPlayer_);
    }
    // A floating player, already inside the card, first slides out of its window.
    if (rjPlayer_->screenType() == RJScreenTypeSmallScreen) rjPlayer_->reductionWithInterfaceOrientation(container);
    isSmallScreen_ = false;
    reloadTable();
    tryShowHitsInterstitialAd();
}

std::shared_ptr<QZVideoCell> ViewController::cardOfCurrentRow() {
    if (!currentIndexPath_) return nullptr;
    return std::dynamic_pointer_cast<QZVideoCell>(table()->cellForRowAtIndexPath(*currentIndexPath_));
}

bool ViewController::rowIsInSight() {
    const ui::Rect row = table_->rectForRowAtIndexPath(*currentIndexPath_);
    const double y = table_->convertRectToView(row, table_->superview().get()).origin.y;
    const double h = ViewGeometry::height(currentBackView().get());
    const double screenHeight = ViewGeometry::height(view().get());
    return !(y - kTopMargin < -h || y > screenHeight);
}

void ViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
    if (&scrollView != table_.get() || !rjPlayer_ || !rjPlayer_->superview()) return;
    // A refresh may have left the playing row past the end of the new list: no row, no move.
    if (!currentIndexPath_ || currentIndexPath_->row >= table_->numberOfRowsInSection(0)) return;
    const auto isChildOf = [this](const std::shared_ptr<ui::View>& parent) {
        return parent && rjPlayer_->superview() == parent;
    };
    // A row in sight can still have no card: behind the banner, below the table's bottom edge.
    // The player then stays in the floating window; it goes into the card the row has now, not
    // into a card that the table has taken away or given to another row.
    const auto card = rowIsInSight() ? cardOfCurrentRow() : nullptr;
    if (!card) {
        if (!isChildOf(ui::Application::sharedApplication().keyWindow())) toSmallScreen();
    } else if (!isChildOf(card->backView())) {
        toCell();
    }
}

void ViewController::toCell() {
    auto card = cardOfCurrentRow();
    // Without a card for its row the player would be put into no view at all. Without a player
    // (a finished-play that comes after the release) nothing floats: the screen only reloads.
    if (!card && rjPlayer_) {
        toSmallScreen();
        return;
    }
    currentCell_ = std::move(card);
    if (rjPlayer_) rjPlayer_->reductionWithInterfaceOrientation(currentBackView());
    isSmallScreen_ = false;
    reloadTable();
}

void ViewController::toSmallScreen() {
    if (rjPlayer_) rjPlayer_->toSmallScreen();
    isSmallScreen_ = true;
}

void ViewController::toFullScreenWithInterfaceOrientation(long orientation) {
    if (rjPlayer_) rjPlayer_->toFullScreenWithInterfaceOrientation(orientation);
}

void ViewController::fullScreenBtnClick(const ns::Notification& notification) {
    if (PlayerHosting::statusBarForFullScreenButton(notification)) {
        toFullScreenWithInterfaceOrientation(PlayerHosting::kLandscapeLeft);
    } else if (isSmallScreen_) {
        // Out of full screen the player goes back where it came from.
        toSmallScreen();
    } else {
        toCell();
    }
}

void ViewController::videoDidFinished(const ns::Notification&) {
    if (playerScreenType() == RJScreenTypeFullScreen) {
        toCell();
        ui::Application::sharedApplication().setStatusBarHidden(false);
    }
    fadeOutAndReleasePlayer();
}

void ViewController::closeTheVideo(const ns::Notification&) { fadeOutAndReleasePlayer(); }

void ViewController::fadeOutAndReleasePlayer() {
    auto strong = self();
    const std::uint64_t play = plays_;
    // A play tap during the fade keeps the player: the fade then neither hides nor releases it.
    const auto fading = [strong, play] { return strong->plays_ == play ? strong->rjPlayer_ : nullptr; };
    PlayerHosting::fadeOutAndRelease(fading, [strong, play] {
        if (strong->plays_ == play) strong->releaseVKPlayer();
    });
}

void ViewController::popDetail(const ns::Notification& notification) {
    rjPlayer_ = notification.object<RJPlayer>();
    if (rjPlayer_) {
        if (isSmallScreen_) {
            toSmallScreen();
        } else {
            toCell();
        }
    }
    if (detail_) {
        auto detailView = detail_->view();
        ui::View::animateWithDuration(kDetailFadeOutSeconds, [&] { detailView->setAlpha(0); });
        ns::NotificationCenter::defaultCenter().removeObserver(detail_.get());
    }
    addObserver();
}

void ViewController::releaseVKPlayer() {
    if (rjPlayer_) rjPlayer_->releaseVKPlayer();
    rjPlayer_.reset();
    currentIndexPath_.reset();
}
