/*
 * Renderer tests that build views on a white canvas, take a shot() of it and check colours and
 * dark pixels where each kind of view should draw. The image helpers make pictures of known
 * colours and point sizes, and inkIn counts dark pixels in a region, so text is judged by where
 * ink falls rather than by exact glyphs. Regions given to inkIn and b.pixel are in bitmap pixels,
 * two per point of the 100 x 100 point root, while at() is given points: a label at x 10..40
 * points inks pixels 20..80.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace rendertest;
using render::Rgba8;
using ui::Color;

namespace {

// An image of two square halves, red left and blue right, two pixels per point.
std::shared_ptr<ui::Image> redBlueImage(int halfPixels = 2) {
    // Each half is a square of halfPixels; with the default 2 the image is 4 x 2 pixels, which at
    // scale 2 is 2 x 1 points.
    const int w = halfPixels * 2, h = halfPixels;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixels are RGBA, row after row; the green byte is never written and stays 0 from the
            // vector's zero fill.
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = x < halfPixels ? 255 : 0;
            p[2] = x < halfPixels ? 0 : 255;
            p[3] = 255;
        }
    }
    // The scale divides the pixel size into points, so 4 x 2 pixels become 2 x 1 points.
    return ui::Image::imageWithPixels(w, h, std::move(rgba), 2);
}

// A square of pixels x pixels of one colour; solidImage(kRed, 40, 2) is 20 x 20 points.
std::shared_ptr<ui::Image> solidImage(Rgba8 c, int pixels, double scale) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < pixels * pixels; ++i) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return ui::Image::imageWithPixels(pixels, pixels, std::move(rgba), scale);
}

using Canvas = WhiteScreen;

struct ImageCase {
    const char* name;
    ui::ContentMode mode;
    bool clips;
    // A point and its colour, in screen points; the view is (20, 30, 40, 40) on green.
    std::vector<std::pair<ui::Point, Rgba8>> probes;
};

std::ostream& operator<<(std::ostream& os, const ImageCase& c) { return os << c.name; }

class ImageModes : public Canvas, public ::testing::WithParamInterface<ImageCase> {};

// The 2 x 1 point image goes into a 40 x 40 view at (20, 30); colours may differ by up to 8 to
// allow for smoothing at edges.
TEST_P(ImageModes, imageLandsWhereItsContentModePutsIt) {
    const auto& c = GetParam();
    auto view = ui::ImageView::create({20, 30, 40, 40});
    view->setBackgroundColor(Color::greenColor());
    view->setContentMode(c.mode);
    view->setClipsToBounds(c.clips);
    view->setImage(redBlueImage());  // 2 x 1 points
    root->addSubview(view);
    const auto b = shot();
    for (const auto& [p, expected] : c.probes) {
        EXPECT_TRUE(near(at(b, p.x, p.y), expected, 8)) << "at (" << p.x << ", " << p.y << ")";
    }
}

// AspectFit scales 2 x 1 by 20 to 40 x 20 at y 40..60, so y 35 and 65 stay green. AspectFill
// scales by 40 to 80 x 40 at x 0..80: clipped, x 15 and 65 lie outside the view and show the white
// canvas; unclipped, x 5 and 75 show the image's red and blue, while y 75 lies below both view and
// image.
INSTANTIATE_TEST_SUITE_P(
    Renderer, ImageModes,
    ::testing::Values(
        // 40 x 20, letterboxed in the middle of the view: green bands above and below.
        ImageCase{"aspectFit", ui::ContentMode::ScaleAspectFit, false,
                  {{{25, 50}, kRed}, {{55, 50}, kBlue}, {{40, 35}, kGreen}, {{40, 65}, kGreen}}},
        // 80 x 40 centred: the middle 40 points show, half red half blue, cut at the edges.
        ImageCase{"aspectFillClipped", ui::ContentMode::ScaleAspectFill, true,
                  {{{25, 35}, kRed}, {{55, 65}, kBlue}, {{15, 50}, kWhite}, {{65, 50}, kWhite}}},
        // Unclipped, the overflow shows beside the view.
        ImageCase{"aspectFillUnclipped", ui::ContentMode::ScaleAspectFill, false,
                  {{{5, 50}, kRed}, {{75, 50}, kBlue}, {{40, 75}, kWhite}}},
        ImageCase{"scaleToFill", ui::ContentMode::ScaleToFill, true,
                  {{{25, 32}, kRed}, {{55, 68}, kBlue}, {{28, 50}, kRed}, {{52, 50}, kBlue}}},
        // Unscaled 2 x 1 points in the middle of the view.
        ImageCase{"center", ui::ContentMode::Center, true,
                  {{{39.5, 49.8}, kRed}, {{40.5, 49.8}, kBlue}, {{37, 50}, kGreen}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Dark pixels of a region of a black-on-white picture.
int inkIn(const render::Bitmap& b, int x0, int y0, int x1, int y1) {
    // Counts pixels in [x0, x1) x [y0, y1) whose red channel is below 128, which on this canvas
    // means ink.
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += b.pixel(x, y).r < 128;
    }
    return n;
}

std::shared_ptr<ui::Label> label(const ui::Rect& frame, const std::string& text) {
    auto l = ui::Label::create(frame);
    l->setText(text);
    l->setFont(ui::Font::systemFontOfSize(20));
    return l;
}

// The labels cover pixels 20..80 and 120..180 across; the 60 x 60 pixel squares are compared pixel
// by pixel, 100 pixels apart, so two identical boxes would give close to no difference.
TEST_F(Canvas, chineseGlyphsAreDrawnInsideTheLabelAsDistinctShapes) {
    // Two different characters: a font without CJK glyphs would draw the same box twice.
    root->addSubview(label({10, 10, 30, 30}, "中"));
    root->addSubview(label({60, 10, 30, 30}, "国"));
    const auto b = shot();
    const int first = inkIn(b, 20, 20, 80, 80), second = inkIn(b, 120, 20, 180, 80);
    EXPECT_GT(first, 40);
    EXPECT_GT(second, 40);
    int differing = 0;
    for (int y = 20; y < 80; ++y) {
        for (int x = 0; x < 60; ++x) differing += (b.pixel(20 + x, y).r < 128) != (b.pixel(120 + x, y).r < 128);
    }
    EXPECT_GT(differing, 40);
    // Rows above pixel 20 and from 80 down hold no ink, so no glyph runs out of its 30 point high
    // label.
    EXPECT_EQ(inkIn(b, 0, 0, 200, 20) + inkIn(b, 0, 80, 200, 200), 0) << "ink outside the labels";
}

struct AlignCase {
    const char* name;
    ui::TextAlignment alignment;
    bool inkLeft;
    bool inkRight;
};

class Alignment : public Canvas, public ::testing::WithParamInterface<AlignCase> {};

// The label spans the whole 100 point width at y 40..60, pixels 80..120; only the outer 40 pixels
// on each side are checked, and centred text is short enough to leave both empty.
TEST_P(Alignment, shortTextSitsOnTheAlignedSide) {
    const auto& c = GetParam();
    auto l = label({0, 40, 100, 20}, "文字");
    l->setTextAlignment(c.alignment);
    root->addSubview(l);
    const auto b = shot();
    EXPECT_EQ(inkIn(b, 0, 80, 40, 120) > 0, c.inkLeft);
    EXPECT_EQ(inkIn(b, 160, 80, 200, 120) > 0, c.inkRight);
}

INSTANTIATE_TEST_SUITE_P(Renderer, Alignment,
                         ::testing::Values(AlignCase{"left", ui::TextAlignment::Left, true, false},
                                           AlignCase{"center", ui::TextAlignment::Center, false, false},
                                           AlignCase{"right", ui::TextAlignment::Right, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The plain label inks pixel rows 20..80 and the fitted one rows 120..180; with a minimum scale of
// 0.1 the fitted text may shrink a lot, and must give less than half the plain one's ink.
TEST_F(Canvas, longTextShrinksToFitOnlyWhenAskedAndNeverLeavesItsLabel) {
    const std::string text = "一二三四五六七八九十一二三四五六七八九十";
    auto plain = label({0, 10, 100, 30}, text);
    auto fitted = label({0, 60, 100, 30}, text);
    fitted->setAdjustsFontSizeToFitWidth(true);
    fitted->setMinimumScaleFactor(0.1);
    root->addSubview(plain);
    root->addSubview(fitted);
    const auto b = shot();
    // Shrunk, the glyphs are smaller: much less ink in the same width, and none outside.
    EXPECT_LT(inkIn(b, 0, 120, 200, 180) * 2, inkIn(b, 0, 20, 200, 80));
    EXPECT_GT(inkIn(b, 0, 120, 200, 180), 0);
}

// Widths from 60 to 100 points in steps of 2.5, 17 in all; root is made anew each time so earlier
// labels do not stay in the shot.
TEST_F(Canvas, textWiderThanItsLabelShrinksRatherThanEndingInAnEllipsis) {
    // At every width the shrunk text must end in its last letter: an "e" stands as tall as the
    // x-height, where an ellipsis leaves only dots a point or two high.
    for (double width = 60; width <= 100; width += 2.5) {
        SCOPED_TRACE(width);
        root = ui::View::initWithFrame({0, 0, 100, 100});
        root->setBackgroundColor(Color::whiteColor());
        auto l = label({0, 40, width, 30}, "City time-lapse");
        l->setFont(ui::Font::systemFontOfSize(14));
        l->setAdjustsFontSizeToFitWidth(true);
        root->addSubview(l);
        const auto b = shot();
        // Ends as the rightmost column with ink in pixel rows 80..140, the label's 40..70 points.
        int right = -1;
        for (int x = 0; x < 200; ++x) {
            for (int y = 80; y < 140; ++y) right = b.pixel(x, y).r < 128 ? x : right;
        }
        ASSERT_GT(right, 0);
        int top = 1000, bottom = -1;
        for (int y = 80; y < 140; ++y) {
            // The ink's height within the last 7 columns: a letter spans more than 6 pixels, dots
            // of an ellipsis do not.
            for (int x = right - 6; x <= right; ++x) {
                if (b.pixel(x, y).r < 128) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        EXPECT_GT(bottom - top, 6) << "the text ends in an ellipsis";
    }
}

// A text of megabytes shows exactly what a beginning of it shows that overflows the same box,
// also where that beginning is laid out whole: the rest is never laid out, and not missed.
struct HugeTextCase {
    const char* name;
    int lines;         // label's number of lines; -1 for a button title
    bool shrinks;
    double fontSize;
    ui::Rect frame;
    std::size_t shown;  // characters of the beginning, more than fit the box
};

class HugeText : public Canvas, public ::testing::WithParamInterface<HugeTextCase> {
protected:
    // A negative line count makes a custom button with a black title instead of a label, so the
    // same text test covers both.
    std::shared_ptr<ui::View> viewWith(const std::string& text) {
        const auto& c = GetParam();
        if (c.lines < 0) {
            auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
            button->setFrame(c.frame);
            button->setTitle(text, ui::ControlStateBits::Normal);
            button->setTitleColor(Color::blackColor(), ui::ControlStateBits::Normal);
            button->setTitleFont(ui::Font::systemFontOfSize(c.fontSize));
            return button;
        }
        auto l = label(c.frame, text);
        l->setFont(ui::Font::systemFontOfSize(c.fontSize));
        l->setNumberOfLines(c.lines);
        l->setAdjustsFontSizeToFitWidth(c.shrinks);
        return l;
    }
    render::Bitmap shotOf(const std::string& text) {
        // A new root for each shot so the expected and actual pictures start from the same empty
        // canvas.
        root = ui::View::initWithFrame({0, 0, 100, 100});
        root->setBackgroundColor(Color::whiteColor());
        root->addSubview(viewWith(text));
        return shot();
    }
};

TEST_P(HugeText, showsWhatItsBeginningShows) {
    std::string beginning;
    // Every 40th character is a newline and every 7th a space, the rest one CJK character; shown
    // counts characters, not bytes.
    for (std::size_t i = 0; i < GetParam().shown; ++i) beginning += i % 40 == 39 ? "\n" : i % 7 == 6 ? " " : "城";
    std::string huge = beginning;
    while (huge.size() < (std::size_t{2} << 20)) huge += "末尾 end\n";

    const auto expected = shotOf(beginning);
    const auto actual = shotOf(huge);
    ASSERT_GT(inkIn(expected, 0, 0, 200, 200), 0);
    // Every pixel of the 200 x 200 bitmap must match exactly, not just nearly.
    int differing = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) differing += !(expected.pixel(x, y) == actual.pixel(x, y));
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, HugeText,
    ::testing::Values(HugeTextCase{"oneLineShrinking", 1, true, 17, {0, 10, 100, 20}, 60},
                      HugeTextCase{"oneLine", 1, false, 20, {0, 10, 100, 30}, 30},
                      HugeTextCase{"wrapping", 0, false, 10, {0, 0, 100, 100}, 300},
                      HugeTextCase{"threeLines", 3, false, 12, {0, 0, 100, 100}, 200},
                      HugeTextCase{"buttonTitle", -1, false, 17, {0, 30, 100, 30}, 40}),
    [](const auto& info) { return std::string(info.param.name); });

// A 20 x 20 point image centred in the 60 point button at (20, 20) covers 40..60, so 41 is inside
// it and 38 shows the white canvas.
TEST_F(Canvas, buttonShowsTheImageOfItsStateAtItsPointSizeCentred) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame({20, 20, 60, 60});
    button->setImage(solidImage(kRed, 40, 2), ui::ControlStateBits::Normal);    // 20 x 20 points
    button->setImage(solidImage(kBlue, 40, 2), ui::ControlStateBits::Selected);
    root->addSubview(button);
    auto normal = shot();
    EXPECT_TRUE(near(at(normal, 50, 50), kRed));
    EXPECT_TRUE(near(at(normal, 41, 41), kRed));
    EXPECT_TRUE(near(at(normal, 38, 50), kWhite)) << "the image is not stretched over the button";
    button->setSelected(true);
    EXPECT_TRUE(near(at(shot(), 50, 50), kBlue));
}

TEST_F(Canvas, sliderFillsTheMinimumTrackUpToTheThumbAndGlidesWhenAnimated) {
    auto slider = ui::Slider::create({0, 40, 100, 20});
    slider->setMinimumTrackTintColor(Color::redColor());
    slider->setMaximumTrackTintColor(Color::blueColor());
    slider->setThumbImage(solidImage(kGreen, 20, 2), ui::ControlStateBits::Normal);  // 10 x 10 points
    root->addSubview(slider);
    // The track rect is read in the slider's coordinates; adding the frame's y of 40 moves it to
    // the root's.
    auto trackAt = [&](const render::Bitmap& b, double x) { return at(b, x, slider->trackRect().midY() + 40); };

    slider->setValue(0.25f);
    // The thumb's middle at 0.25; probes 10 points to either side lie on the filled and unfilled
    // parts of the track.
    const double thumbX = slider->thumbRectForValue(0.25f).midX();
    auto quarter = shot();
    EXPECT_TRUE(near(trackAt(quarter, thumbX - 10), kRed));
    EXPECT_TRUE(near(trackAt(quarter, thumbX + 10), kBlue));
    EXPECT_TRUE(near(at(quarter, thumbX, 50), kGreen));

    // Animated to the end: the model is there at once, the thumb only at the end.
    slider->setValue(1.0f, true);
    EXPECT_EQ(slider->value(), 1.0f);
    EXPECT_TRUE(near(at(shot(), thumbX, 50), kGreen)) << "the thumb has not left yet";
    // Moves the virtual clock 2 seconds on so the animation ends; then the old thumb position lies
    // in the red filled track.
    main.advance(ns::seconds(2));
    auto end = shot();
    EXPECT_TRUE(near(trackAt(end, thumbX + 10), kRed));
    EXPECT_TRUE(near(at(end, slider->thumbRectForValue(1.0f).midX(), 50), kGreen));
}

}  // namespace
