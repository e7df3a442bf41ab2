// The player's answers to taps, the slider and its buttons: the overlay's visibility with its
// auto-hide timer, seeking, and the notifications by which the screens learn of the buttons.
#include "platform/av/Player.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Label.h"
#include "player/RJPlayer.h"

namespace {

constexpr double kOverlayFadeSeconds = 0.5;
constexpr double kAutoHideSeconds = 5.0;
constexpr const char* kCloseDetailVideoNotificationKey = "com.wendiko.kRJPlayerCloseDetailVideoNotificationKey";

template <class T>
std::shared_ptr<T> sharedOf(T& control) {
    return std::static_pointer_cast<T>(control.shared_from_this());
}

}  // namespace

void RJPlayer::handleSingleTap() {
    auto overlay = backView_;
    if (!overlay) return;
    auto me = self();
    // A tap during a fade reads the fade's target value.
    View::animateWithDuration(
        kOverlayFadeSeconds, [&] { overlay->setAlpha(overlay->alpha() == 0 ? 1 : 0); },
        [me, overlay](bool) {
            if (overlay->alpha() == 1) {
                me->startHandleBackTime();
            } else {
                me->removeHandleBackTime();
            }
        });
}

void RJPlayer::hiddenSingleTap() {
    auto overlay = backView_;
    if (!overlay) return;
    View::animateWithDuration(kOverlayFadeSeconds, [&] { overlay->setAlpha(0); });
}

void RJPlayer::removeHandleBackTime() {
    if (!handleBackTime_) return;
    handleBackTime_->invalidate();
    handleBackTime_.reset();
}

void RJPlayer::startHandleBackTime() {
    removeHandleBackTime();
    // The player owns the timer, so the timer must not own the player: it would keep a player
    // nobody else holds alive for good should the loop go before it fires. It runs in the
    // default mode only, so it waits while a scroll is tracking.
    std::weak_ptr<RJPlayer> weak = self();
    handleBackTime_ = ns::Timer::create(ns::seconds(kAutoHideSeconds), false, [weak](ns::Timer&) {
        if (auto me = weak.lock()) me->handleSingleTap();
    });
    ns::RunLoop::main().addTimer(handleBackTime_, ns::RunLoopMode::Default);
}

void RJPlayer::TouchBeganProgress(ui::Slider&) { removeHandleBackTime(); }

void RJPlayer::changeProgress(ui::Slider&) { isTouchDownProgress_ = true; }

void RJPlayer::updateProgress(ui::Slider& sender) {
    setCurrentTime(sender.value());
    hiddenSingleTap();
    isTouchDownProgress_ = false;
}

void RJPlayer::handleDoubleTap() {
    if (playOrPauseBtn_) PlayOrPause(*playOrPauseBtn_);
}

void RJPlayer::setPlayTitle(const std::optional<std::string>& title) {
    if (!titleView_) return;
    if (auto label = std::dynamic_pointer_cast<ui::Label>(titleView_->viewWithTag(kTitleLabelTag))) label->setText(title);
}

void RJPlayer::fullScreenAction(ui::Button& sender) {
    if (!backView_ || backView_->alpha() == 0) return;
    // Observers decide by the button's new state, so it flips before the post.
    sender.setSelected(!sender.isSelected());
    ns::NotificationCenter::defaultCenter().post(kRJPlayerFullScreenBtnNotificationKey, sharedOf(sender));
}

void RJPlayer::colseTheVideo(ui::Button& sender) {
    if (player_) player_->pause();
    ns::NotificationCenter::defaultCenter().post(kRJPlayerCloseVideoNotificationKey, sharedOf(sender));
}

void RJPlayer::colseDetailVideo(ui::Button& sender) {
    auto& center = ns::NotificationCenter::defaultCenter();
    center.post(kRJPlayerPopDetailNotificationKey, self());
    center.post(kCloseDetailVideoNotificationKey, sharedOf(sender));
}
