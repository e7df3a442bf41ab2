#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/Offscreen.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace {

constexpr ui::Size kScreen{320, 568};
constexpr int kRows = 20;

// A small diagonal ramp, so image scaling has real work to do.
std::shared_ptr<ui::Image> rampImage(int size, std::uint8_t tint) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / size);
            p[1] = tint;
            p[2] = static_cast<std::uint8_t>(y * 255 / size);
            p[3] = 255;
        }
    }
    return ui::Image::imageWithPixels(size, size, std::move(rgba), 2);
}

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const std::string& text, double size, ui::Color color) {
    auto l = ui::Label::create(frame);
    l->setText(text);
    l->setFont(ui::Font::systemFontOfSize(size));
    l->setTextColor(color);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

// One list row of ten views: background, avatar, two labels, a button, a badge with its
// text, a progress bar with its fill, and a separator.
void addRow(ui::View& root, int i, const std::shared_ptr<ui::Image>& avatar, const std::shared_ptr<ui::Image>& icon) {
    const double h = 25, top = 64 + i * h;
    auto row = ui::View::initWithFrame({0, top, kScreen.width, h});
    row->setBackgroundColor(i % 2 ? ui::Color::whiteColor() : ui::Color::colorWithWhite(0.96));
    auto image = ui::ImageView::create({4, 2, 21, 21});
    image->setImage(avatar);
    image->setContentMode(ui::ContentMode::ScaleAspectFill);
    image->setClipsToBounds(true);
    image->layer()->setCornerRadius(10.5);
    row->addSubview(image);
    row->addSubview(label({30, 1, 170, 13}, "第" + std::to_string(i + 1) + "集 短视频 Clip title", 11,
                          ui::Color::blackColor()));
    row->addSubview(label({30, 13, 170, 11}, "播放 12,345 · 03:21", 9, ui::Color::grayColor()));
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame({290, 0, 25, 25});
    button->setImage(icon, ui::ControlStateBits::Normal);
    row->addSubview(button);
    auto badge = ui::View::initWithFrame({205, 5, 36, 15});
    badge->setBackgroundColor(ui::Color::redColor());
    badge->layer()->setCornerRadius(7.5);
    badge->addSubview(label({0, 0, 36, 15}, "新", 10, ui::Color::whiteColor()));
    row->addSubview(badge);
    auto bar = ui::View::initWithFrame({245, 11, 40, 3});
    bar->setBackgroundColor(ui::Color::lightGrayColor());
    bar->addSubview(ui::View::initWithFrame({0, 0, 8.0 + i, 3}));
    bar->subviews().back()->setBackgroundColor(ui::Color::blueColor());
    row->addSubview(bar);
    auto separator = ui::View::initWithFrame({30, h - 0.5, kScreen.width - 30, 0.5});
    separator->setBackgroundColor(ui::Color::lightGrayColor());
    row->addSubview(separator);
    root.addSubview(row);
}

std::shared_ptr<ui::View> screenTree(int avatarPixels) {
    auto root = ui::View::initWithFrame({0, 0, kScreen.width, kScreen.height});
    root->setBackgroundColor(ui::Color::whiteColor());
    auto bar = ui::View::initWithFrame({0, 0, kScreen.width, 64});
    bar->setBackgroundColor(ui::Color::rgba(0.97, 0.97, 0.97));
    auto title = label({60, 20, 200, 44}, "视频 Videos", 17, ui::Color::blackColor());
    title->setTextAlignment(ui::TextAlignment::Center);
    bar->addSubview(title);
    root->addSubview(bar);
    const auto avatar = rampImage(avatarPixels, 90);
    const auto icon = rampImage(60, 200);
    for (int i = 0; i < kRows; ++i) addRow(*root, i, avatar, icon);
    return root;
}

int countViews(const ui::View& v) {
    int n = 1;
    for (const auto& s : v.subviews()) n += countViews(*s);
    return n;
}

// One frame of a screen-sized tree at scale 2 into a kept frame buffer, as the window draws it.
// The argument is the avatars' pixel size for their 42-pixel places: 48 is near their size, as
// the app's covers and icons are; 120 needs the costlier filtering of a strong reduction.
void BM_RenderScreenFrame(benchmark::State& state) {
    const auto root = screenTree(static_cast<int>(state.range(0)));
    render::Renderer renderer;
    render::Offscreen canvas(kScreen, 2);
    canvas.draw(renderer, *root, 0);  // the first frame converts the images once
    for (auto _ : state) {
        canvas.draw(renderer, *root, 0);
    }
    state.counters["views"] = countViews(*root);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderScreenFrame)->Arg(48)->Arg(120)->Unit(benchmark::kMillisecond);

// One frame of a card's title as the feed sends it: the argument is the title's length in
// bytes. Only what the label can show is laid out, so a title of a megabyte costs what a line does.
void BM_RenderLongTitleFrame(benchmark::State& state) {
    std::string title;
    while (title.size() < static_cast<std::size_t>(state.range(0))) title += "城市夜景延时摄影 Night city time-lapse ";
    auto root = ui::View::initWithFrame({0, 0, kScreen.width, 33});
    root->addSubview(label({15, 0, kScreen.width - 30, 33}, title, 17, ui::Color::whiteColor()));
    render::Renderer renderer;
    render::Offscreen canvas({kScreen.width, 33}, 2);
    for (auto _ : state) {
        canvas.draw(renderer, *root, 0);
    }
}
BENCHMARK(BM_RenderLongTitleFrame)->Arg(100)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
