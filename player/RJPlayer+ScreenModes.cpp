// The player's screen modes: which top control shows, and the moves between card, floating
// window, full screen and detail area with their animations.
#include <numbers>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "player/ViewGeometry.h"

using namespace ViewGeometry;

namespace {

constexpr double kSlideInSeconds = 0.5;
// These two durations were given in single precision, and the animations keep that value.
constexpr double kSlideOutSeconds = static_cast<double>(0.3f);
constexpr double kControlsFadeInSeconds = static_cast<double>(0.7f);
constexpr double kFromFullScreenSeconds = 0.5;
constexpr double kToDetailSeconds = 0.5;
constexpr double kFloatingWidthShare = 0.5;
constexpr double kFloatingAspect = 0.65;
// The platform's landscape interface orientations.
constexpr long kLandscapeRight = 3;
constexpr long kLandscapeLeft = 4;

ui::Rect screenBounds() { return ui::Screen::mainScreen().bounds(); }

}  // namespace

void RJPlayer::setScreenType(RJScreenType screenType) {
    screenType_ = screenType;
    const bool floatingOrDetail = screenType == RJScreenTypeSmallScreen || screenType == RJScreenTypeDetail;
    if (closeBtn_) closeBtn_->setHidden(!floatingOrDetail);
    if (titleView_) titleView_->setHidden(floatingOrDetail);
    if (!floatingOrDetail || !closeBtn_) return;
    // The close button carries exactly the mode's one close action.
    closeBtn_->removeTarget(self(), &RJPlayer::colseTheVideo, ui::ControlEvent::TouchUpInside);
    closeBtn_->removeTarget(self(), &RJPlayer::colseDetailVideo, ui::ControlEvent::TouchUpInside);
    closeBtn_->addTarget(self(), screenType == RJScreenTypeSmallScreen ? &RJPlayer::colseTheVideo : &RJPlayer::colseDetailVideo,
                         ui::ControlEvent::TouchUpInside);
}

void RJPlayer::toFullScreenWithInterfaceOrientation(long orientation) {
    auto me = self();
    removeFromSuperview();
    setTransform(ui::AffineTransform::identity());
    if (orientation == kLandscapeRight) setTransform(ui::AffineTransform::makeRotation(std::numbers::pi / 2));
    if (orientation == kLandscapeLeft) setTransform(ui::AffineTransform::makeRotation(-std::numbers::pi / 2));
    const ui::Rect screen = screenBounds();
    setFrame({0, 0, screen.size.width, screen.size.height});
    // The picture is laid out landscape inside the turned view.
    if (playerLayer_) playerLayer_->setFrame({0, 0, screen.size.height, screen.size.width});
    changeFrame();
    if (auto window = ui::Application::sharedApplication().keyWindow()) window->addSubview(me);
    if (fullScreenBtn_) fullScreenBtn_->setSelected(true);
    setScreenType(RJScreenTypeFullScreen);
}

void RJPlayer::toSmallScreen() {
    auto me = self();
    removeFromSuperview();
    setTransform(ui::AffineTransform::identity());
    const ui::Rect screen = screenBounds();
    const double w = screen.size.width * kFloatingWidthShare;
    const double h = screen.size.width * kFloatingWidthShare * kFloatingAspect;
    // Starts just beyond the screen's right edge and slides in.
    setFrame({screen.size.width, screen.size.height - h, w, h});
    if (playerLayer_) playerLayer_->setFrame(bounds());
    auto window = ui::Application::sharedApplication().keyWindow();
    if (window) window->addSubview(me);
    changeFrame();
    if (window) window->bringSubviewToFront(me);
    setScreenType(RJScreenTypeSmallScreen);
    View::animateWithDuration(kSlideInSeconds, [&] { setLeft(this, screen.size.width - width(this)); });
}

void RJPlayer::smallToRight(std::function<void(bool finished)> completion) {
    const double screenWidth = screenBounds().size.width;
    auto me = self();
    View::animateWithDuration(
        kSlideOutSeconds, [&] { setLeft(this, screenWidth); },
        [me, completion = std::move(completion)](bool finished) {
            if (completion) completion(finished);
        });
}

void RJPlayer::reductionWithInterfaceOrientation(const std::shared_ptr<ui::View>& container) {
    if (screenType_ != RJScreenTypeSmallScreen) {
        reduction(container);
        return;
    }
    auto me = self();
    smallToRight([me, container](bool) {
        // Released during the slide-out: the view stays out of every container.
        if (!me->released_) me->reduction(container);
    });
}

void RJPlayer::reduction(const std::shared_ptr<ui::View>& container) {
    auto me = self();
    removeFromSuperview();
    if (container) {
        container->addSubview(me);
        container->bringSubviewToFront(me);
    }
    backView()->setAlpha(0);
    // Only the way back from full screen is animated; from the floating window the slide-out
    // has already run, and screenType still names the mode being left.
    const double duration = screenType_ == RJScreenTypeFullScreen ? kFromFullScreenSeconds : 0;
    const ui::Rect target = container ? container->bounds() : ui::Rect{};
    View::animateWithDuration(duration, [&] { fillContainer(target); },
                              [me](bool) {
                                  me->showControlsAfterMove();
                                  me->setScreenType(RJScreenTypeCell);
                                  if (me->fullScreenBtn_) me->fullScreenBtn_->setSelected(false);
                              });
}

void RJPlayer::toDetailScreen(const std::shared_ptr<ui::View>& container) {
    auto me = self();
    // The view stays detached while its frame changes and joins the container at the end.
    removeFromSuperview();
    backView()->setAlpha(0);
    const ui::Rect target = container ? container->bounds() : ui::Rect{};
    View::animateWithDuration(kToDetailSeconds, [&] { fillContainer(target); },
                              [me, container](bool) {
                                  // Released during the move: it is never put back.
                                  if (me->released_) return;
                                  if (container) {
                                      container->addSubview(me);
                                      container->bringSubviewToFront(me);
                                  }
                                  me->showControlsAfterMove();
                                  me->setScreenType(RJScreenTypeDetail);
                                  if (me->fullScreenBtn_) me->fullScreenBtn_->setSelected(false);
                              });
}

void RJPlayer::fillContainer(const ui::Rect& containerBounds) {
    setTransform(ui::AffineTransform::identity());
    setFrame(containerBounds);
    if (playerLayer_) playerLayer_->setFrame(bounds());
    changeFrame();
}

void RJPlayer::showControlsAfterMove() {
    auto overlay = backView();
    auto me = self();
    View::animateWithDuration(
        kControlsFadeInSeconds, [&] { overlay->setAlpha(1); },
        [me, overlay](bool) {
            // A tap during the fade hid the controls again: then no auto-hide is due.
            if (overlay->alpha() == 1) me->startHandleBackTime();
        });
}
