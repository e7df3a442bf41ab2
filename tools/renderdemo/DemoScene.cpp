#include "tools/renderdemo/DemoScene.h"

#include "platform/ui/Button.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"

namespace renderdemo {

namespace {

using ui::Color;
using ui::Rect;

std::shared_ptr<ui::Label> whiteLabel(const Rect& frame, const std::string& text, double size) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setFont(ui::Font::systemFontOfSize(size));
    label->setTextColor(Color::whiteColor());
    label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

std::shared_ptr<ui::Button> imageButton(const std::string& normal, const std::string& selected) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    auto image = ui::Image::imageNamed(normal);
    button->setImage(image, ui::ControlStateBits::Normal);
    button->setImage(ui::Image::imageNamed(selected), ui::ControlStateBits::Selected);
    button->setShowsTouchWhenHighlighted(true);
    button->setFrame({0, 0, image->size().width, image->size().height});
    // The selected state is the other look: paused, or full screen.
    button->addTarget(nullptr, "toggle", ui::ControlEvent::TouchUpInside,
                      [](ui::Control& c) { c.setSelected(!c.isSelected()); });
    return button;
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
    play->setFrame({(frame.width() - s.width) * 0.5, (frame.height() - s.height) * 0.5, s.width, s.height});
    card->addSubview(play);
    card->addSubview(whiteLabel({15, 0, frame.width() - 30, 33}, "城市夜景延时摄影 City lights time-lapse", 17));
    return card;
}

// A black video area with the overlay: play button in the middle, a title bar with a
// gradient, and a bottom bar with times, the progress slider and the full-screen button.
std::shared_ptr<ui::View> player(const Rect& frame) {
    auto player = ui::View::initWithFrame(frame);
    player->setBackgroundColor(Color::blackColor());
    auto overlay = ui::View::initWithFrame(player->bounds());
    const double w = frame.width(), h = frame.height();

    auto play = imageButton("pause", "play");
    play->setCenter({w * 0.5, h * 0.5});
    overlay->addSubview(play);

    auto bottom = ui::View::initWithFrame({0, h - 40, w, 40});
    auto shade = ui::View::initWithFrame(bottom->bounds());
    shade->setBackgroundColor(Color::blackColor());
    shade->setAlpha(0.5);
    bottom->addSubview(shade);
    auto full = imageButton("fullscreen", "nonfullscreen");
    full->setCenter({w - 10 - full->bounds().width() * 0.5, 20});
    bottom->addSubview(full);
    auto left = whiteLabel({0, 0, 60, 40}, "00:42", 11);
    left->setTextAlignment(ui::TextAlignment::Center);
    bottom->addSubview(left);
    auto right = whiteLabel({full->frame().x() - 65, 0, 60, 40}, "03:15", 11);
    right->setTextAlignment(ui::TextAlignment::Center);
    bottom->addSubview(right);
    auto slider = ui::Slider::create({60, 0, right->frame().x() - 60, 40});
    slider->setThumbImage(ui::Image::imageNamed("dot"), ui::ControlStateBits::Normal);
    slider->setMinimumTrackTintColor(Color::redColor());
    slider->setMaximumValue(195);
    slider->setValue(42);
    bottom->addSubview(slider);
    overlay->addSubview(bottom);

    auto title = ui::View::initWithFrame({0, 0, w, 33});
    auto gradient = ui::GradientLayer::layer();
    gradient->setFrame(title->bounds());
    gradient->setColors({Color::blackColor(), Color::clearColor()});
    gradient->setStartPoint({0, -3});
    gradient->setEndPoint({0, 1});
    title->layer()->insertSublayer(gradient, 0);
    title->addSubview(whiteLabel({15, 0, w - 30, 33}, "正在播放 Now playing", 17));
    overlay->addSubview(title);

    player->addSubview(overlay);
    // The controls fade in once, as the player's do when the first data arrives.
    overlay->setAlpha(0);
    ui::View::animateWithDuration(0.6, 0.3, ui::AnimationOptions::None, [overlay] { overlay->setAlpha(1); });
    return player;
}

}  // namespace

std::shared_ptr<ui::Window> buildScene() {
    auto window = ui::Window::create();
    window->setBackgroundColor(Color::rgba(0.94, 0.94, 0.94));
    const double w = window->bounds().width();
    const double cardHeight = w * 9.5 * 0.0625 - 10;
    window->addSubview(card({0, 20, w, cardHeight}));
    window->addSubview(player({0, 20 + cardHeight + 10, w, cardHeight}));
    return window;
}

}  // namespace renderdemo
