#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/render/CairoSurfaces.h"
#include "platform/render/Renderer.h"
#include "platform/render/SurfaceCache.h"
#include "platform/render/TextPainter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/platform/render/RenderTestSupport.h"

using namespace rendertest;
using render::Bitmap;

namespace {

// A 480 x 270 picture of soft ramps, the shape of the feed's covers.
std::shared_ptr<ui::Image> coverImage(std::uint8_t tint) {
    const int w = 480, h = 270;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>(x / 2);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = tint;
            p[3] = 255;
        }
    }
    return ui::Image::imageWithPixels(w, h, std::move(rgba), 1);
}

// A card as the feed shows it: a cover filling its image view and a long title that shrinks to
// fit its width, over white.
struct Card {
    std::shared_ptr<ui::View> root = ui::View::initWithFrame({0, 0, 320, 200});
    std::shared_ptr<ui::ImageView> cover = ui::ImageView::create({0, 10, 320, 180});
    std::shared_ptr<ui::Label> title = ui::Label::create({15, 10, 290, 33});
    Card() {
        root->setBackgroundColor(ui::Color::whiteColor());
        cover->setContentMode(ui::ContentMode::ScaleAspectFit);
        cover->setImage(coverImage(40));
        title->setText("城市夜景延时摄影与海边日落归船 A night-city time-lapse and boats coming home at sunset");
        title->setTextColor(ui::Color::whiteColor());
        title->setFont(ui::Font::systemFontOfSize(17));
        title->setAdjustsFontSizeToFitWidth(true);
        root->addSubview(cover);
        root->addSubview(title);
    }
};

struct Change {
    const char* name;
    std::function<void(Card&)> apply;
};

std::ostream& operator<<(std::ostream& os, const Change& c) { return os << c.name; }

class KeptPictures : public ::testing::TestWithParam<Change> {
protected:
    testsupport::VirtualMainLoop main;
};

// Frames that copy the pictures kept from earlier frames show what a first frame, which draws
// everything afresh, shows, also after the card moved or what it shows changed.
TEST_P(KeptPictures, showWhatDrawingAfreshShows) {
    Card card;
    render::Renderer kept;
    for (int frame = 0; frame < 3; ++frame) kept.snapshot(*card.root, 2, main.clock().now());
    GetParam().apply(card);
    kept.snapshot(*card.root, 2, main.clock().now());
    const Bitmap fromKept = kept.snapshot(*card.root, 2, main.clock().now());

    render::Renderer fresh;
    const Bitmap afresh = fresh.snapshot(*card.root, 2, main.clock().now());
    EXPECT_LE(largestDifference(fromKept, afresh), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Renderer, KeptPictures,
    ::testing::Values(Change{"unchanged", [](Card&) {}},
                      Change{"movedByWholePoints",
                             [](Card& c) {
                                 c.cover->setFrame({0, 4, 320, 180});
                                 c.title->setFrame({15, 4, 290, 33});
                             }},
                      Change{"newCover", [](Card& c) { c.cover->setImage(coverImage(200)); }},
                      Change{"coverResized", [](Card& c) { c.cover->setFrame({20, 10, 280, 157.5}); }},
                      Change{"newTitle", [](Card& c) { c.title->setText("第2期 海边日落 Harbour at sunset"); }},
                      Change{"titleResized", [](Card& c) { c.title->setFrame({15, 10, 200, 40}); }},
                      Change{"titleRecoloured", [](Card& c) { c.title->setTextColor(ui::Color::redColor()); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// Text whose box lies wholly outside the clip, as a table's footer below the screen, is neither
// laid out nor drawn; a box that reaches into the clip by any part is both.
TEST(TextPainter, aBoxOutsideTheClipIsNeitherLaidOutNorDrawn) {
    struct Case {
        const char* name;
        ui::Rect box;  // in points; the clip lets (0, 0)-(100, 50) through
        bool drawn;
    };
    const Case cases[] = {
        {"below", {0, 60, 100, 20}, false},
        {"touchingTheBottom", {0, 50, 100, 20}, false},
        {"right", {100, 0, 60, 20}, false},
        {"aboveAndLeft", {-80, -30, 70, 20}, false},
        {"straddlingTheBottom", {0, 40, 100, 20}, true},
        {"inside", {10, 10, 80, 20}, true},
    };
    for (const Case& c : cases) {
        render::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 200));
        render::ContextPtr cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), 2, 2);
        cairo_rectangle(cr.get(), 0, 0, 100, 50);
        cairo_clip(cr.get());
        render::TextPainter painter;
        render::TextStyle style;
        painter.beginFrame();
        painter.draw(cr.get(), "上拉可以加载更多 Load more", style, c.box);
        EXPECT_EQ(painter.layoutsMade(), c.drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(painter.glyphDraws(), c.drawn ? 1u : 0u) << c.name;
    }
}

// A title that stays on the screen while it moves is laid out once, and its glyphs are drawn
// twice: once in its first frame and once into the picture later frames copy.
TEST(TextPainter, aTitleThatStaysOnScreenIsLaidOutAndDrawnOnce) {
    render::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 400));
    render::ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), 2, 2);
    render::TextPainter painter;
    render::TextStyle style;
    style.shrinkToFit = true;
    const std::string title = "城市夜景延时摄影 Night city time-lapse at the harbour, boats coming home";
    for (int frame = 0; frame < 20; ++frame) {
        painter.beginFrame();
        cairo_save(cr.get());
        cairo_translate(cr.get(), 0, frame * 3.25);
        painter.draw(cr.get(), title, style, {15, 0, 290, 33});
        cairo_restore(cr.get());
    }
    EXPECT_EQ(painter.layoutsMade(), 1u);
    EXPECT_EQ(painter.glyphDraws(), 2u);

    // At another scale the glyphs differ: laid out anew.
    painter.beginFrame();
    cairo_scale(cr.get(), 0.5, 0.5);
    painter.draw(cr.get(), title, style, {15, 0, 290, 33});
    EXPECT_EQ(painter.layoutsMade(), 2u);

    // Layouts no frame draws any more go.
    for (std::uint64_t frame = 0; frame <= render::TextPainter::kFramesKept; ++frame) painter.beginFrame();
    EXPECT_EQ(painter.keptLayouts(), 0u);
}

// The owner's pixels scaled once for a size asked for in two frames running, and scaled again
// only for another size; a size that changes at every frame (an animation) keeps nothing.
TEST(SurfaceCache, aSizeKeptForTwoFramesIsScaledOnceAndAnotherSizeAnew) {
    render::SurfaceCache cache;
    const auto cover = coverImage(0);
    auto scaled = [&](int width, int height) {
        return cache.scaledSurfaceFor(cover, cover->rgba().data(), 480, 270, 480 * 4, width, height);
    };
    cache.beginFrame();
    EXPECT_EQ(scaled(640, 360), nullptr);
    cache.beginFrame();
    cairo_surface_t* kept = scaled(640, 360);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(kept), 640);
    EXPECT_EQ(cairo_image_surface_get_height(kept), 360);
    for (int frame = 0; frame < 10; ++frame) {
        cache.beginFrame();
        EXPECT_EQ(scaled(640, 360), kept);
    }

    for (int frame = 0; frame < 10; ++frame) {
        cache.beginFrame();
        EXPECT_EQ(scaled(600 + frame * 4, 338 + frame * 2), nullptr) << "animating, frame " << frame;
    }
    cache.beginFrame();
    scaled(320, 180);
    cache.beginFrame();
    cairo_surface_t* smaller = scaled(320, 180);
    ASSERT_NE(smaller, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(smaller), 320);

    // At the pixels' own size nothing is scaled: the converted pixels serve.
    cache.beginFrame();
    EXPECT_EQ(scaled(480, 270), cache.surfaceFor(cover, cover->rgba().data(), 480, 270, 480 * 4));
}

}  // namespace
