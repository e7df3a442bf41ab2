#pragma once

#include <functional>
#include <memory>

class RJPlayer;

namespace ns {
class Notification;
}

// What the feed screen and the detail screen do alike with the player they host.
namespace PlayerHosting {

constexpr double kFadeOutSeconds = 0.3;
// The platform's landscape-left interface orientation, the one full screen turns to.
constexpr long kLandscapeLeft = 4;

// Fades out the player that `current` answers now; when the fade ends, whether or not it
// finished, takes the player that `current` answers then out of its superview and calls
// `release`. The callbacks keep their screen alive until then.
void fadeOutAndRelease(const std::function<std::shared_ptr<RJPlayer>()>& current, std::function<void()> release);

// The full-screen button's notification: a selected button (the user asked for full screen)
// hides the status bar and answers true; anything else shows it and answers false.
bool statusBarForFullScreenButton(const ns::Notification& notification);

}  // namespace PlayerHosting
