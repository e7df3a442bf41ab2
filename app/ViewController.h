#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/DataManager.h"
#include "platform/sdk/ads/Interstitial.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

class DetailViewController;
class QZVideoCell;
class RJPlayer;
class VideoModel;

namespace ns {
class Notification;
}
namespace sdk {
class BannerView;
class RefreshFooter;
class RefreshHeader;
}  // namespace sdk
namespace ui {
class Button;
class ScrollView;
class View;
}  // namespace ui

// The feed screen: a table of video cards filled from pages of ten records, refreshed from a
// random offset by pulling down and extended by pulling up, with the bottom banner and the
// interstitials. It is its table's data source and delegate and its interstitial's delegate.
// It owns at most one player and moves it between the playing card, the floating window and
// full screen. Made with make_shared (it hands weak references to itself out); main thread only.
class ViewController : public ui::ViewController,
                       public ui::TableViewDataSource,
                       public ui::TableViewDelegate,
                       public sdk::InterstitialDelegate {
public:
    using RandomUniform = std::function<std::uint32_t(std::uint32_t upperBound)>;

    static constexpr const char* kReuseIdentifier = "VideoCell";
    static constexpr std::uint32_t kOffsetRange = 5000;
    static constexpr int kPageSize = 10;
    static constexpr double kLaunchInterstitialDelay = 1.2834;
    static constexpr double kPresentInterstitialDelay = 0.6;
    static constexpr std::int64_t kDefaultHitsForOneInterstitial = 3;
    // Above this line of the screen's view a row counts as scrolled under the navigation bar.
    static constexpr double kTopMargin = 64;
    static constexpr double kDetailFadeOutSeconds = 0.5;

    static std::shared_ptr<ViewController> init();
    ViewController();
    ~ViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotate() const override { return false; }

    void loadData();
    void refreshData();
    void addPullRefresh();
    const std::shared_ptr<ui::TableView>& table();

    // Table data source and delegate.
    long numberOfRowsInSection(ui::TableView& tableView, long section) override;
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    // The same for every row: the main screen's width times 19/32.
    static double rowHeight();

    // Reloads the table and hides the footer while the table has no rows. Every reload of the
    // table goes through here.
    void reloadTable();

    // Ads.
    void toggleBannerAd(bool flag);
    void tryShowLauchInterstitialAd();
    void tryShowHitsInterstitialAd();
    void doPresentInterstitialAd();
    void interstitialDidDismissScreen(sdk::Interstitial& interstitial) override;
    void interstitialDidFailToPresentScreen(sdk::Interstitial& interstitial) override;

    // The play taps counted by the hit rule, shared by every feed screen of the process.
    static std::int64_t hitsCount();
    static void setHitsCount(std::int64_t count);

    // The player's side of the screen.
    void addObserver();
    // A card's play button: the card of the button's tag plays its record.
    void startPlayVideo(ui::Button& sender);
    // Every scroll event of the table decides between the card and the floating window.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    // Into the playing row's card; while that row has no card, into the floating window. With
    // no player it only clears the floating flag and reloads.
    void toCell();
    void toSmallScreen();
    void toFullScreenWithInterfaceOrientation(long orientation);
    void popDetail(const ns::Notification& notification);
    // The end of the video and the floating window's close button fade the player out and then
    // release it, unless a play tap comes first.
    void videoDidFinished(const ns::Notification& notification);
    void fullScreenBtnClick(const ns::Notification& notification);
    void closeTheVideo(const ns::Notification& notification);
    // Tears the player down and forgets it and its row; the card and the floating flag stay.
    void releaseVKPlayer();

    const std::shared_ptr<RJPlayer>& rjPlayer() const { return rjPlayer_; }
    const std::optional<ui::IndexPath>& currentIndexPath() const { return currentIndexPath_; }
    const std::shared_ptr<QZVideoCell>& currentCell() const { return currentCell_; }
    bool isSmallScreen() const { return isSmallScreen_; }
    const std::shared_ptr<DetailViewController>& detail() const { return detail_; }

    std::int32_t startPos() const { return startPos_; }
    const std::vector<std::shared_ptr<VideoModel>>& dataSource() const { return dataSource_; }
    const std::shared_ptr<sdk::RefreshHeader>& header() const { return header_; }
    const std::shared_ptr<sdk::RefreshFooter>& footer() const { return footer_; }
    const std::shared_ptr<sdk::BannerView>& bannerAd() const { return bannerAd_; }
    const std::shared_ptr<sdk::Interstitial>& interstitialAd() const { return interstitialAd_; }
    // Where refresh offsets come from: uniform in [0, upperBound). Tests fix it.
    void setRandomUniform(RandomUniform random) { random_ = std::move(random); }

    // The address of the feed page that starts at the offset, on the FEED_HOST setting.
    static std::string pageURLString(std::int64_t offset);

private:
    std::shared_ptr<ViewController> self();
    void footerRefreshing();
    void refreshSucceeded(const DataManager::VideoList& videos);
    void loadMoreSucceeded(const DataManager::VideoList& videos);
    void replaceInterstitial();
    // The player's mode, with no player counting as full screen.
    long playerScreenType() const;
    void fadeOutAndReleasePlayer();
    std::shared_ptr<ui::View> currentBackView() const;
    // The card the table shows for the playing row now; nothing while the row has none.
    std::shared_ptr<QZVideoCell> cardOfCurrentRow();
    bool rowIsInSight();
    // After a reload: a player whose card the table no longer shows for its row floats.
    void floatPlayerWithoutCard();

    std::int32_t startPos_ = 0;
    std::vector<std::shared_ptr<VideoModel>> dataSource_;
    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<sdk::RefreshHeader> header_;
    std::shared_ptr<sdk::RefreshFooter> footer_;
    std::shared_ptr<sdk::BannerView> bannerAd_;
    std::shared_ptr<sdk::Interstitial> interstitialAd_;
    RandomUniform random_;
    std::optional<ui::IndexPath> currentIndexPath_;
    std::shared_ptr<QZVideoCell> currentCell_;
    std::shared_ptr<RJPlayer> rjPlayer_;
    bool isSmallScreen_ = false;
    std::uint64_t plays_ = 0;  // play taps so far; a fade-out started before the latest one is void
    std::shared_ptr<DetailViewController> detail_;  // nothing assigns it
};
