/*
 * Implements the two player steps that the hosting screens share. The fade asks `current` twice,
 * once in the animation block and once in the completion, and the status bar follows the
 * full-screen button's selection.
 */
#include "app/PlayerHosting.h"

#include "platform/foundation/Notification.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "player/RJPlayer.h"

namespace PlayerHosting {

void fadeOutAndRelease(const std::function<std::shared_ptr<RJPlayer>()>& current, std::function<void()> release) {
    ui::View::animateWithDuration(
        kFadeOutSeconds,
        [&] {
            if (auto player = current()) player->setAlpha(0);
        },
        [current, release = std::move(release)](bool) {
            if (auto player = current()) player->removeFromSuperview();
            release();
        });
}

bool statusBarForFullScreenButton(const ns::Notification& notification) {
    const auto button = notification.object<ui::Button>();
    const bool toFullScreen = button && button->isSelected();
    ui::Application::sharedApplication().setStatusBarHidden(toFullScreen);
    return toFullScreen;
}

}  // namespace PlayerHosting
