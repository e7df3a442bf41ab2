#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/Slider.h"
#include "platform/ui/View.h"
#include "player/RJPlayerNotifications.h"
#include "player/RJScreenType.h"

namespace av {
class Player;
class PlayerItem;
class Time;
class TimeObserver;
}  // namespace av

namespace ns {
class DateFormatter;
class Notification;
struct KeyValueChange;
}  // namespace ns

// The video player view: the picture's layer and a controls overlay above it (play button,
// bottom bar with times, slider and full-screen button, title bar or close button). The
// overlay is built on first use and laid out again by changeFrame after every geometry change.
class RJPlayer : public ui::View {
public:
    static constexpr long kBottomBackgroundTag = 10001;
    static constexpr long kTitleLabelTag = 100;
    static constexpr double kBottomBarHeight = 40;
    static constexpr double kTitleBarHeight = 33;

    // The view with its two tap recognizers: a single tap that waits for the double tap to fail.
    static std::shared_ptr<RJPlayer> initWithFrame(const ui::Rect& frame);
    // The initialiser the screens use: black, loading the address, in the card mode.
    // An absent address makes no item: the player stays empty until one is set.
    static std::shared_ptr<RJPlayer> initWithFrame(const ui::Rect& frame, const std::optional<std::string>& videoURLStr);

    explicit RJPlayer(const ui::Rect& frame) : ui::View(frame) {}
    ~RJPlayer() override;

    bool isTouchDownProgress() const { return isTouchDownProgress_; }
    void setIsTouchDownProgress(bool v) { isTouchDownProgress_ = v; }
    const std::function<void(long)>& status() const { return status_; }
    void setStatus(std::function<void(long)> status) { status_ = std::move(status); }
    const std::optional<std::string>& videoURLStr() const { return videoURLStr_; }
    void setVideoURLStr(const std::optional<std::string>& videoURLStr);
    RJScreenType screenType() const { return screenType_; }
    void setScreenType(RJScreenType screenType);
    std::shared_ptr<av::Player> player() const { return player_; }
    void setPlayer(std::shared_ptr<av::Player> p) { player_ = std::move(p); }
    std::shared_ptr<ui::PlayerLayer> playerLayer() const { return playerLayer_; }
    void setPlayerLayer(std::shared_ptr<ui::PlayerLayer> l) { playerLayer_ = std::move(l); }
    std::shared_ptr<av::PlayerItem> currentItem() const { return currentItem_; }
    void setCurrentItem(std::shared_ptr<av::PlayerItem> item) { currentItem_ = std::move(item); }
    std::shared_ptr<ns::Timer> handleBackTime() const { return handleBackTime_; }
    void setHandleBackTime(std::shared_ptr<ns::Timer> t) { handleBackTime_ = std::move(t); }

    // Lazy getters: the first call builds the view, later calls return it.
    std::shared_ptr<ui::View> backView();
    std::shared_ptr<ui::View> bottomView();
    std::shared_ptr<ui::View> titleView();
    std::shared_ptr<ui::Button> closeBtn();

    // The stored controls (nothing until the overlay is built).
    std::shared_ptr<ui::Slider> progressSlider() const { return progressSlider_; }
    std::shared_ptr<ui::Label> rightTimeLabel() const { return rightTimeLabel_; }
    std::shared_ptr<ui::Label> leftTimeLabel() const { return leftTimeLabel_; }
    std::shared_ptr<ui::Button> fullScreenBtn() const { return fullScreenBtn_; }
    std::shared_ptr<ui::Button> playOrPauseBtn() const { return playOrPauseBtn_; }
    // The views without building them.
    std::shared_ptr<ui::View> storedBackView() const { return backView_; }
    std::shared_ptr<ui::View> storedTitleView() const { return titleView_; }
    std::shared_ptr<ui::View> storedBottomView() const { return bottomView_; }
    std::shared_ptr<ui::Button> storedCloseBtn() const { return closeBtn_; }

    // Lays every control out again for the picture layer's current frame.
    void changeFrame();

    // Playback. An address with an "http://" or "https://" scheme (any case) is remote; any
    // other is a file path.
    std::shared_ptr<av::PlayerItem> getPlayItemWithURLString(const std::optional<std::string>& url) const;
    void addObserverFromPlayerItem(const std::shared_ptr<av::PlayerItem>& item);
    void removeObserverFromPlayerItem(const std::shared_ptr<av::PlayerItem>& item);
    void observeValueForKeyPath(const std::string& keyPath, const ns::KeyValueChange& change);
    void initTimer();
    void syncScrubber();
    av::Time playerItemDuration() const;
    // "mm:ss" below an hour, "HH:mm:ss" from an hour on, through dateFormatter(); the same text
    // in every time zone and locale. Hours go on counting past a day.
    std::string convertTime(double seconds);
    // The time labels' formatter, made on first use: UTC and fixed digits, so a number of
    // seconds reads as itself.
    std::shared_ptr<ns::DateFormatter> dateFormatter();
    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);
    void play();
    // Rewinds to the start, then posts finished-play, unless a new address cut the rewind short.
    void moviePlayDidEnd(const ns::Notification& notification);
    // Ends every observation, stops and drops the media player; safe to repeat. A move still
    // running then ends without putting the view into its container.
    void releaseVKPlayer();
    // Saves the picture at the given second of the address to the photo album and logs its
    // actual time; nothing when the address yields no picture there.
    void thumbnailImageRequest(double seconds);

    // Actions bound by the overlay and the recognizers. The notifications carry the button as
    // std::shared_ptr<ui::Button>, the pop-detail one the view as std::shared_ptr<RJPlayer>.
    void PlayOrPause(ui::Button& sender);
    void fullScreenAction(ui::Button& sender);
    void colseTheVideo(ui::Button& sender);
    void colseDetailVideo(ui::Button& sender);
    void TouchBeganProgress(ui::Slider& sender);
    void changeProgress(ui::Slider& sender);
    void updateProgress(ui::Slider& sender);
    void handleSingleTap();
    void handleDoubleTap();
    // Fades the overlay out; the auto-hide timer stays as it is.
    void hiddenSingleTap();
    void removeHandleBackTime();
    // Sets the title label's text once the title bar exists; before that nothing happens.
    void setPlayTitle(const std::optional<std::string>& title);

    // Screen modes. The container moves leave screenType unchanged until their animation ends.
    void toFullScreenWithInterfaceOrientation(long orientation);
    void toSmallScreen();
    // Slides the floating window out past the screen's right edge, then calls the completion.
    void smallToRight(std::function<void(bool finished)> completion);
    void reductionWithInterfaceOrientation(const std::shared_ptr<ui::View>& container);
    void reduction(const std::shared_ptr<ui::View>& container);
    void toDetailScreen(const std::shared_ptr<ui::View>& container);

    // Touches end here: the tap recognizers still see them.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override {}
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override {}
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override {}

private:
    std::shared_ptr<RJPlayer> self() { return std::static_pointer_cast<RJPlayer>(shared_from_this()); }
    void addTapRecognizers();
    void buildTimeLabels(double barHeight);
    void buildProgressSlider(double barWidth, double barHeight);
    void startHandleBackTime();
    void fillContainer(const ui::Rect& containerBounds);
    void showControlsAfterMove();
    void attachFirstPlayer();
    void removeTimeObserver();

    bool isTouchDownProgress_ = false;
    std::function<void(long)> status_;
    std::optional<std::string> videoURLStr_;
    RJScreenType screenType_ = RJScreenTypeFullScreen;
    bool released_ = false;  // from releaseVKPlayer until an address is loaded again
    std::shared_ptr<av::Player> player_;
    std::shared_ptr<ui::PlayerLayer> playerLayer_;
    std::shared_ptr<ui::View> bottomView_;
    std::shared_ptr<ui::View> titleView_;
    std::shared_ptr<ui::View> backView_;
    std::shared_ptr<ui::Slider> progressSlider_;
    std::shared_ptr<ui::Label> rightTimeLabel_;
    std::shared_ptr<ui::Label> leftTimeLabel_;
    std::shared_ptr<ui::Button> fullScreenBtn_;
    std::shared_ptr<ui::Button> playOrPauseBtn_;
    std::shared_ptr<ui::Button> closeBtn_;
    std::shared_ptr<av::PlayerItem> currentItem_;
    std::shared_ptr<ns::DateFormatter> dateFormatter_;
    std::shared_ptr<ns::Timer> handleBackTime_;
    std::shared_ptr<av::TimeObserver> timeObserver_;  // the periodic observer while registered
};
