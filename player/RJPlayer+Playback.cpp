// Playback: the address's item on the media player, the item's observations, the periodic
// update of the times and the slider, play and pause, the end of an item and the teardown.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/av/Player.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PercentEncoding.h"
#include "player/RJPlayer.h"

namespace {

constexpr double kFadeInSeconds = 0.5;
// The update interval while the duration is unknown, given in single precision.
constexpr double kUnknownDurationInterval = static_cast<double>(0.1f);
constexpr std::int32_t kObserverTimescale = 1000000000;
constexpr long kStatusLoading = 0;
constexpr long kStatusReady = 1;
constexpr long kStatusFirstData = 2;
constexpr long long kSecondsPerDay = 24 * 3600;

bool startsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool isRemoteAddress(const std::string& url) {
    return startsWithIgnoringCase(url, "http://") || startsWithIgnoringCase(url, "https://");
}

}  // namespace

RJPlayer::~RJPlayer() {
    releaseVKPlayer();
    backView_.reset();
    removeHandleBackTime();
}

std::shared_ptr<av::PlayerItem> RJPlayer::getPlayItemWithURLString(const std::optional<std::string>& url) const {
    // No address, or one that is no URL even escaped, makes no item: nothing loads.
    if (!url) return nullptr;
    if (isRemoteAddress(*url)) {
        const auto remote = ns::URL::URLWithString(ns::stringByAddingPercentEscapes(*url));
        return remote ? av::PlayerItem::playerItemWithURL(*remote) : nullptr;
    }
    // A path is a file the app saved itself, in its own container. Any other (a system file, a
    // device, another app's video, a way out of the container through ".." or a link) comes from
    // outside and makes no item.
    const auto own = ns::Home::resolvedPathInside(*url);
    if (!own) return nullptr;
    return av::PlayerItem::playerItemWithAsset(av::URLAsset::URLAssetWithURL(ns::URL::fileURLWithPath(*own)));
}

void RJPlayer::setVideoURLStr(const std::optional<std::string>& videoURLStr) {
    // Each new address shows nothing until its first data has arrived.
    setAlpha(0);
    released_ = false;
    videoURLStr_ = videoURLStr;
    auto& center = ns::NotificationCenter::defaultCenter();
    if (currentItem_) {
        center.removeObserver(this, av::kPlayerItemDidPlayToEndTimeNotification, ns::objectIdentity(currentItem_));
        removeObserverFromPlayerItem(currentItem_);
    }
    currentItem_ = getPlayItemWithURLString(videoURLStr);
    addObserverFromPlayerItem(currentItem_);
    if (player_) player_->replaceCurrentItemWithPlayerItem(currentItem_);
    if (currentItem_) {
        std::weak_ptr<RJPlayer> weak = self();
        center.addObserver(this, av::kPlayerItemDidPlayToEndTimeNotification, ns::objectIdentity(currentItem_),
                           [weak](const ns::Notification& n) {
                               if (auto me = weak.lock()) me->moviePlayDidEnd(n);
                           });
    }
    if (!player_) attachFirstPlayer();
    if (playOrPauseBtn_) playOrPauseBtn_->setSelected(false);
    // A player that is playing goes on with the new item; a paused or ended one starts it.
    if (player_->rate() != 1) {
        if (currentTime() == duration()) setCurrentTime(0);
        player_->play();
    }
    if (status_) status_(kStatusLoading);
}

void RJPlayer::attachFirstPlayer() {
    player_ = av::Player::playerWithPlayerItem(currentItem_);
    playerLayer_ = ui::PlayerLayer::playerLayerWithPlayer(player_);
    playerLayer_->setFrame(layer()->bounds());
    if (!playerLayer_->superlayer()) layer()->addSublayer(playerLayer_);
    auto overlay = backView();
    if (!overlay->superview()) addSubview(overlay);
}

void RJPlayer::addObserverFromPlayerItem(const std::shared_ptr<av::PlayerItem>& item) {
    if (!item) return;
    std::weak_ptr<RJPlayer> weak = self();
    auto forward = [weak](const ns::KeyValueChange& change) {
        if (auto me = weak.lock()) me->observeValueForKeyPath(change.keyPath, change);
    };
    item->addObserver(this, "status", ns::KeyValueObservingOptions::New | ns::KeyValueObservingOptions::Initial, forward);
    item->addObserver(this, "loadedTimeRanges", ns::KeyValueObservingOptions::New, forward);
}

void RJPlayer::removeObserverFromPlayerItem(const std::shared_ptr<av::PlayerItem>& item) {
    if (!item) return;
    item->removeObserver(this, "status");
    item->removeObserver(this, "loadedTimeRanges");
}

void RJPlayer::observeValueForKeyPath(const std::string& keyPath, const ns::KeyValueChange& change) {
    if (keyPath == "status") {
        if (change.newValueAs<long>().value_or(kStatusLoading) != kStatusReady) return;
        const auto item = player_ ? player_->currentItem() : nullptr;
        const double d = item ? item->duration().seconds() : 0;
        if (std::isfinite(d) && d != 0 && progressSlider_) progressSlider_->setMaximumValue(static_cast<float>(d));
        initTimer();
        if (status_) status_(kStatusReady);
    } else if (keyPath == "loadedTimeRanges") {
        // Only the first data fades the view in; later changes find it visible.
        if (alpha() != 0) return;
        if (status_) status_(kStatusFirstData);
        View::animateWithDuration(kFadeInSeconds, [this] { setAlpha(1); });
    }
}

void RJPlayer::initTimer() {
    const double d = playerItemDuration().seconds();
    const double sliderWidth = progressSlider_ ? progressSlider_->bounds().size.width : 0;
    // The thumb moves half a point per update whatever the length of the video. A duration of
    // 0 or a slider of no width gives no usable interval; those take the unknown-duration one.
    double interval = std::isfinite(d) ? 0.5 * d / sliderWidth : kUnknownDurationInterval;
    if (!std::isfinite(interval) || interval <= 0) interval = kUnknownDurationInterval;
    removeTimeObserver();
    if (!player_) return;
    std::weak_ptr<RJPlayer> weak = self();
    timeObserver_ = player_->addPeriodicTimeObserverForInterval(av::Time::makeWithSeconds(interval, kObserverTimescale),
                                                                [weak](av::Time) {
                                                                    if (auto me = weak.lock()) me->syncScrubber();
                                                                });
}

void RJPlayer::removeTimeObserver() {
    if (timeObserver_ && player_) player_->removeTimeObserver(timeObserver_);
    timeObserver_.reset();
}

av::Time RJPlayer::playerItemDuration() const {
    const auto item = player_ ? player_->currentItem() : nullptr;
    if (item && item->status() == av::PlayerItemStatus::ReadyToPlay) return item->duration();
    return av::Time::invalid();
}

void RJPlayer::syncScrubber() {
    const av::Time total = playerItemDuration();
    if (!total.isValid()) return;
    const double d = total.seconds();
    if (!std::isfinite(d)) return;
    const float minimum = progressSlider_ ? progressSlider_->minimumValue() : 0;
    const float maximum = progressSlider_ ? progressSlider_->maximumValue() : 0;
    const double t = currentTime();
    if (leftTimeLabel_) leftTimeLabel_->setText(convertTime(t));
    if (rightTimeLabel_) rightTimeLabel_->setText(convertTime(d));
    // During a drag the slider belongs to the user.
    if (isTouchDownProgress_ || !progressSlider_) return;
    const float range = maximum - minimum;
    // An item of no length has no position along the slider: the thumb stays at the start.
    const double value = d != 0 ? minimum + range * t / d : minimum;
    progressSlider_->setValue(static_cast<float>(value));
}

std::string RJPlayer::convertTime(double seconds) {
    // Negative, non-finite and absurdly large times read as zero.
    const long long s = seconds > 0 && seconds < 9e18 ? static_cast<long long>(seconds) : 0;
    const auto formatter = dateFormatter();
    // The formatter's hours are those of a day; from a day on they are counted in front.
    if (s >= kSecondsPerDay) {
        formatter->setDateFormat("mm:ss");
        return ns::stringWithFormat("%02lld:", s / 3600) + formatter->stringFromDate(ns::Date(s % 3600));
    }
    formatter->setDateFormat(seconds / 3600 >= 1 ? "HH:mm:ss" : "mm:ss");
    return formatter->stringFromDate(ns::Date(static_cast<double>(s)));
}

std::shared_ptr<ns::DateFormatter> RJPlayer::dateFormatter() {
    if (!dateFormatter_) dateFormatter_ = std::make_shared<ns::DateFormatter>("mm:ss", std::string("UTC"));
    return dateFormatter_;
}

double RJPlayer::duration() const {
    const auto item = player_ ? player_->currentItem() : nullptr;
    if (!item || item->status() != av::PlayerItemStatus::ReadyToPlay || !item->asset()) return 0;
    return item->asset()->duration().seconds();
}

double RJPlayer::currentTime() const { return player_ ? player_->currentTime().seconds() : 0; }

void RJPlayer::setCurrentTime(double seconds) {
    if (player_) player_->seekToTime(av::Time::makeWithSeconds(seconds, 1));
}

void RJPlayer::PlayOrPause(ui::Button& sender) {
    // The button flips whatever the player does; loading and the end of an item set it right.
    sender.setSelected(!sender.isSelected());
    if (!player_) return;
    if (player_->rate() == 1) {
        player_->pause();
        return;
    }
    if (currentTime() == duration()) setCurrentTime(0);
    player_->play();
}

void RJPlayer::play() {
    if (playOrPauseBtn_) PlayOrPause(*playOrPauseBtn_);
}

void RJPlayer::moviePlayDidEnd(const ns::Notification&) {
    if (!player_) return;
    std::weak_ptr<RJPlayer> weak = self();
    std::weak_ptr<av::PlayerItem> ended = currentItem_;
    player_->seekToTime(av::Time::zero(), [weak, ended](bool) {
        if (auto me = weak.lock()) {
            // A new address cut the rewind short: the end was that of the item before, and the
            // screens must not fade out and release the player that now plays the new one.
            if (me->currentItem_ && me->currentItem_ != ended.lock()) return;
            if (me->progressSlider_) me->progressSlider_->setValue(0, true);
            if (me->playOrPauseBtn_) me->playOrPauseBtn_->setSelected(true);
        }
        // The screens learn of the end even when the view is already gone.
        ns::NotificationCenter::defaultCenter().post(kRJPlayerFinishedPlayNotificationKey);
    });
}

void RJPlayer::releaseVKPlayer() {
    released_ = true;
    if (currentItem_) {
        ns::NotificationCenter::defaultCenter().removeObserver(this, av::kPlayerItemDidPlayToEndTimeNotification,
                                                               ns::objectIdentity(currentItem_));
        removeObserverFromPlayerItem(currentItem_);
    }
    removeTimeObserver();
    if (player_ && player_->currentItem()) {
        player_->currentItem()->cancelPendingSeeks();
        if (player_->currentItem()->asset()) player_->currentItem()->asset()->cancelLoading();
    }
    if (player_) player_->pause();
    removeFromSuperview();
    if (playerLayer_) playerLayer_->removeFromSuperlayer();
    if (player_) player_->replaceCurrentItemWithPlayerItem(nullptr);
    player_.reset();
    currentItem_.reset();
    playOrPauseBtn_.reset();
    playerLayer_.reset();
}
