/*
 * Builds the demo window: a feed card, with the player view in card mode below it, and a video
 * lookup. The lookup hands a PatternFrames source only to that player's layer, so only that layer
 * shows the moving bars.
 */
#include "tools/renderdemo/DemoScene.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "player/RJPlayer.h"
#include "tools/renderdemo/PatternFrames.h"

namespace renderdemo {

namespace {

using ui::Color;
using ui::Rect;

// Text shrinks to fit the label's width.
std::shared_ptr<ui::Label> whiteLabel(const Rect& frame, const std::string& text, double size) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setTextColor(Color::whiteColor());
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

// A card of the feed: the cover placeholder on grey with the play button and the title.
std::shared_ptr<ui::View> card(const Rect& frame) {
    auto card = ui::View::initWithFrame(frame);
    auto cover = ui::ImageView::create(card->bounds());
    cover->setBackgroundColor(Color::rgba(219 / 255.0, 219 / 255.0, 219 / 255.0));
    cover->setContentMode(ui::ContentMode::ScaleAspectFit);
    cover->setClipsToBounds(true);
    cover->setImage(ui::Image::imageNamed("logo.png"));
    card->addSubview(cover);
    auto play = ui::Button::buttonWithType(ui::ButtonType::Custom);
    auto bg = ui::Image::imageNamed("video_play_btn_bg@2x.png");
    play->setBackgroundImage(bg, ui::ControlStateBits::Normal);
    const ui::Size s = bg->size();
    // Centres the button in the card using the background image's own size.
    play->setFrame({(frame.width() - s.width) * 0.5, (frame.height() - s.height) * 0.5, s.width, s.height});
    card->addSubview(play);
    // A 33-point strip along the top, inset 15 on each side.
    card->addSubview(whiteLabel({15, 0, frame.width() - 30, 33}, "城市夜景延时摄影 City lights time-lapse", 17));
    return card;
}

// The player in its card mode; its controls fade in as they do once the first data is there.
std::shared_ptr<RJPlayer> player(const Rect& frame) {
    auto player = RJPlayer::initWithFrame(frame, "demo://colour-bars");
    if (auto title = std::dynamic_pointer_cast<ui::Label>(player->viewWithTag(RJPlayer::kTitleLabelTag))) {
        title->setText("正在播放 Now playing");
    }
    if (auto slider = player->progressSlider()) {
        // 195 s is 03:15 and 42 s is 00:42, matching the time labels set below.
        slider->setMaximumValue(195);
        slider->setValue(42);
    }
    player->leftTimeLabel()->setText("00:42");
    player->rightTimeLabel()->setText("03:15");
    auto overlay = player->backView();
    ui::View::animateWithDuration(0.6, 0.3, ui::AnimationOptions::None, [overlay] { overlay->setAlpha(1); });
    return player;
}

}  // namespace

DemoScene buildScene() {
    auto window = ui::Window::create();
    window->setBackgroundColor(Color::rgba(0.94, 0.94, 0.94));
    const double w = window->bounds().width();
    // w × 9.5/16 less 10: w 320 gives 190 − 10 = 180.
    const double cardHeight = w * 9.5 * 0.0625 - 10;
    window->addSubview(card({0, 20, w, cardHeight}));
    // Placed 10 points below the card and the same height.
    auto video = player({0, 20 + cardHeight + 10, w, cardHeight});
    window->addSubview(video);
    auto frames = std::make_shared<PatternFrames>();
    // Held weakly so the lookup does not keep the player's layer alive.
    std::weak_ptr<ui::PlayerLayer> layer = video->playerLayer();
    auto lookup = [frames, layer](const ui::PlayerLayer& l) -> std::shared_ptr<render::VideoFrameProvider> {
        // Matching is by address; any other layer, or any layer after the player's layer is gone,
        // gets null.
        return &l == layer.lock().get() ? frames : nullptr;
    };
    return {window, lookup};
}

}  // namespace renderdemo
