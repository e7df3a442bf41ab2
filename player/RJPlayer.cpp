/*
 * Builds the player view's controls overlay and lays it out again. The factory creates the view
 * through make_shared and only then attaches the tap recognizers, because they and every button
 * target reach the view through shared_from_this. The first backView call builds the whole
 * overlay: the play button, then the bottom bar, close button and title bar. The bottom bar adds
 * the full-screen button, then the time labels, then the slider, each placed from the one before.
 * changeFrame repeats the same arithmetic for the picture layer's frame and finds the unnamed
 * subviews by the tags set at build time.
 */
#include "player/RJPlayer.h"

#include "platform/ui/GradientLayer.h"
#include "platform/ui/Image.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "player/ViewGeometry.h"

using namespace ViewGeometry;

namespace {

// Gap between the full-screen button's right edge and the bar's right edge.
constexpr double kFullScreenButtonMargin = 10;
// Width of the left time label; the right label copies it.
constexpr double kTimeLabelWidth = 60;

std::shared_ptr<ui::Button> customButton() {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setShowsTouchWhenHighlighted(true);
    return button;
}

// Used for both time labels; the text shrinks to fit the fixed label width.
std::shared_ptr<ui::Label> timeLabel() {
    auto label = ui::Label::create();
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setTextColor(ui::Color::whiteColor());
    label->setBackgroundColor(ui::Color::clearColor());
    label->setFont(ui::Font::systemFontOfSize(11));
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

}  // namespace

std::shared_ptr<RJPlayer> RJPlayer::initWithFrame(const ui::Rect& frame) {
    auto player = std::make_shared<RJPlayer>(frame);
    // self() needs the view to be owned by a shared_ptr already, so the recognizers can't be
    // attached in the constructor.
    player->addTapRecognizers();
    return player;
}

std::shared_ptr<RJPlayer> RJPlayer::initWithFrame(const ui::Rect& frame, const std::optional<std::string>& videoURLStr) {
    // Goes through the plain factory, so the result already has its tap recognizers.
    auto player = initWithFrame(frame);
    if (!player) return nullptr;
    player->setFrame(frame);
    player->setBackgroundColor(ui::Color::blackColor());
    player->setVideoURLStr(videoURLStr);
    player->setScreenType(RJScreenTypeCell);
    return player;
}

void RJPlayer::addTapRecognizers() {
    std::weak_ptr<RJPlayer> weak = self();
    auto single = ui::TapGestureRecognizer::create();
    single->setNumberOfTapsRequired(1);
    // The closures hold the view weakly, so a tap that arrives after the view is gone does
    // nothing.
    single->addTarget(this, "handleSingleTap", [weak](ui::GestureRecognizer&) {
        if (auto p = weak.lock()) p->handleSingleTap();
    });
    addGestureRecognizer(single);
    auto twice = ui::TapGestureRecognizer::create();
    twice->setNumberOfTapsRequired(2);
    twice->addTarget(this, "handleDoubleTap", [weak](ui::GestureRecognizer&) {
        if (auto p = weak.lock()) p->handleDoubleTap();
    });
    addGestureRecognizer(twice);
    // A single tap acts only once a double tap is ruled out.
    single->requireGestureRecognizerToFail(twice);
}

std::shared_ptr<ui::View> RJPlayer::backView() {
    if (backView_) return backView_;
    // At first the overlay covers the view's own bounds; changeFrame later sizes it to the picture
    // layer's frame.
    backView_ = ui::View::initWithFrame(bounds());
    // The overlay starts invisible.
    backView_->setAlpha(0);
    const double wb = width(backView_.get()), hb = height(backView_.get());

    const ui::Size p = ui::Image::imageNamed("pause")->size();
    playOrPauseBtn_ = customButton();
    playOrPauseBtn_->addTarget(self(), &RJPlayer::PlayOrPause, ui::ControlEvent::TouchUpInside);
    playOrPauseBtn_->setImage(ui::Image::imageNamed("pause"), ui::ControlStateBits::Normal);
    playOrPauseBtn_->setImage(ui::Image::imageNamed("play"), ui::ControlStateBits::Selected);
    // Centres the button. For example, a 320 x 180 overlay and a 40 x 40 image give the frame
    // (140, 70, 40, 40).
    playOrPauseBtn_->setFrame({(wb - p.width) * 0.5, (hb - p.height) * 0.5, p.width, p.height});

    backView_->addSubview(playOrPauseBtn_);
    backView_->addSubview(bottomView());
    backView_->addSubview(closeBtn());
    backView_->addSubview(titleView());
    return backView_;
}

std::shared_ptr<ui::View> RJPlayer::bottomView() {
    if (bottomView_) return bottomView_;
    // Full width and pinned to the bottom. For example, a 320 x 180 player gives a bar at y = 140,
    // 320 x 40.
    bottomView_ = ui::View::initWithFrame({0, height(this) - kBottomBarHeight, width(this), kBottomBarHeight});
    const double wr = width(bottomView_.get()), hr = height(bottomView_.get());

    auto background = ui::View::initWithFrame(bottomView_->bounds());
    background->setBackgroundColor(ui::Color::blackColor());
    background->setAlpha(0.5);
    // The tag is how changeFrame finds this unnamed view again.
    background->setTag(kBottomBackgroundTag);
    bottomView_->addSubview(background);

    const ui::Size f = ui::Image::imageNamed("fullscreen")->size();
    fullScreenBtn_ = customButton();
    fullScreenBtn_->addTarget(self(), &RJPlayer::fullScreenAction, ui::ControlEvent::TouchUpInside);
    fullScreenBtn_->setImage(ui::Image::imageNamed("fullscreen"), ui::ControlStateBits::Normal);
    fullScreenBtn_->setImage(ui::Image::imageNamed("nonfullscreen"), ui::ControlStateBits::Selected);
    // For example, a 320-wide bar and a 30 x 30 image give x = 320 - 30 - 10 = 280 and y = 5.
    fullScreenBtn_->setFrame({wr - f.width - kFullScreenButtonMargin, (hr - f.height) * 0.5, f.width, f.height});
    bottomView_->addSubview(fullScreenBtn_);

    // This order matters: the right label is placed from the full-screen button's width, and the
    // slider is placed from both labels.
    buildTimeLabels(hr);
    buildProgressSlider(wr, hr);
    return bottomView_;
}

void RJPlayer::buildTimeLabels(double hr) {
    const double wr = width(bottomView_.get());
    leftTimeLabel_ = timeLabel();
    leftTimeLabel_->setFrame({0, 0, kTimeLabelWidth, hr});
    bottomView_->addSubview(leftTimeLabel_);

    // Its right edge lies 5 points right of the full-screen button's left edge.
    rightTimeLabel_ = timeLabel();
    // For example, with wr = 320 and a 30-wide button: x = 320 - 30 - 60 - 5 = 225, so the right
    // edge is at 285.
    rightTimeLabel_->setFrame({wr - width(fullScreenBtn_.get()) - width(leftTimeLabel_.get()) - 5, top(leftTimeLabel_.get()),
                               width(leftTimeLabel_.get()), height(leftTimeLabel_.get())});
    bottomView_->addSubview(rightTimeLabel_);
}

void RJPlayer::buildProgressSlider(double wr, double hr) {
    progressSlider_ = ui::Slider::create();
    progressSlider_->setMinimumValue(0);
    progressSlider_->setThumbImage(ui::Image::imageNamed("dot"), ui::ControlStateBits::Normal);
    progressSlider_->setMinimumTrackTintColor(ui::Color::redColor());
    progressSlider_->setValue(0);
    progressSlider_->addTarget(self(), &RJPlayer::TouchBeganProgress, ui::ControlEvent::TouchDown);
    progressSlider_->addTarget(self(), &RJPlayer::changeProgress, ui::ControlEvent::ValueChanged);
    progressSlider_->addTarget(self(), &RJPlayer::updateProgress,
                               ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside | ui::ControlEvent::TouchCancel);
    // The gap between the two time labels.
    const double x = right(leftTimeLabel_.get());
    // The width reduces to left(rightTimeLabel_) - x. In the example above that is 225 - 60 = 165.
    progressSlider_->setFrame({x, 0, (wr - x) - (wr - left(rightTimeLabel_.get())), hr});
    bottomView_->addSubview(progressSlider_);
}

std::shared_ptr<ui::View> RJPlayer::titleView() {
    if (titleView_) return titleView_;
    // Takes its width from backView_. backView calls this only after assigning backView_; with no
    // overlay the width reads as zero.
    const double wb = width(backView_.get());
    titleView_ = ui::View::initWithFrame({0, 0, wb, kTitleBarHeight});

    // Only the last quarter of the black-to-clear ramp falls inside the bar.
    auto gradient = ui::GradientLayer::layer();
    gradient->setBounds(titleView_->bounds());
    gradient->setFrame(titleView_->bounds());
    gradient->setColors({ui::Color::blackColor(), ui::Color::clearColor()});
    gradient->setStartPoint({0, -3});
    gradient->setEndPoint({0, 1});
    titleView_->layer()->insertSublayer(gradient, 0);

    // A 15-point inset on each side.
    auto title = ui::Label::create({15, 0, wb - 30, height(titleView_.get())});
    title->setTextColor(ui::Color::whiteColor());
    title->setFont(ui::Font::systemFontOfSize(17));
    // The tag lets changeFrame find the label to resize it.
    title->setTag(kTitleLabelTag);
    title->setAdjustsFontSizeToFitWidth(true);
    titleView_->addSubview(title);
    return titleView_;
}

std::shared_ptr<ui::Button> RJPlayer::closeBtn() {
    if (closeBtn_) return closeBtn_;
    closeBtn_ = customButton();
    closeBtn_->addTarget(self(), &RJPlayer::colseTheVideo, ui::ControlEvent::TouchUpInside);
    auto close = ui::Image::imageNamed("close");
    closeBtn_->setImage(close, ui::ControlStateBits::Normal);
    closeBtn_->setImage(close, ui::ControlStateBits::Selected);
    closeBtn_->layer()->setCornerRadius(15);
    // A fixed 30 x 30 square at the top left; the radius of 15 is half its side, so it draws
    // round.
    closeBtn_->setFrame({5, 5, 30, 30});
    // Hidden until something shows it.
    closeBtn_->setHidden(true);
    return closeBtn_;
}

void RJPlayer::changeFrame() {
    // Calling backView() builds the overlay if it is missing, so the stored parts checked below
    // are in place once it returns.
    auto overlay = backView();
    // With no picture layer the overlay collapses to an empty rectangle at the origin.
    overlay->setFrame(playerLayer_ ? playerLayer_->frame() : ui::Rect{});
    const double wb = width(overlay.get()), hb = height(overlay.get());
    if (closeBtn_) closeBtn_->setFrame({5, 5, 30, 30});

    const ui::Size p = ui::Image::imageNamed("pause")->size();
    if (playOrPauseBtn_) playOrPauseBtn_->setFrame({(wb - p.width) * 0.5, (hb - p.height) * 0.5, p.width, p.height});

    if (bottomView_) {
        // The bar keeps its 40-point height and follows the overlay's new width and bottom.
        bottomView_->setFrame({0, hb - kBottomBarHeight, wb, kBottomBarHeight});
        const double wr = width(bottomView_.get()), hr = height(bottomView_.get());
        if (auto background = bottomView_->viewWithTag(kBottomBackgroundTag)) background->setFrame(bottomView_->bounds());
        const ui::Size f = ui::Image::imageNamed("fullscreen")->size();
        fullScreenBtn_->setFrame({wr - f.width - kFullScreenButtonMargin, (hr - f.height) * 0.5, f.width, f.height});
        leftTimeLabel_->setFrame({0, 0, kTimeLabelWidth, hr});
        // The same formula as in buildTimeLabels, so a rebuilt layout and a fresh build agree.
        rightTimeLabel_->setFrame({wr - width(fullScreenBtn_.get()) - width(leftTimeLabel_.get()) - 5, top(leftTimeLabel_.get()),
                                   width(leftTimeLabel_.get()), height(leftTimeLabel_.get())});
        const double x = right(leftTimeLabel_.get());
        progressSlider_->setFrame({x, 0, (wr - x) - (wr - left(rightTimeLabel_.get())), hr});
    }

    if (!titleView_) return;
    // The title bar keeps its own height and takes the new width.
    titleView_->setFrame({0, 0, wb, height(titleView_.get())});
    if (auto title = titleView_->viewWithTag(kTitleLabelTag)) title->setFrame({15, 0, wb - 30, height(titleView_.get())});
    // Exactly the gradient kind: a layer of a subclass keeps its size.
    for (const auto& sub : titleView_->layer()->sublayers()) {
        if (!ui::isMemberOfClass<ui::GradientLayer>(sub)) continue;
        sub->setBounds(titleView_->bounds());
        sub->setFrame(titleView_->bounds());
    }
}
