#include <gtest/gtest.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <thread>

#include "platform/render/CairoSurfaces.h"
#include "platform/render/FontLoading.h"
#include "platform/render/TextPainter.h"

namespace {

// How many pixels of a drawing of the text show ink.
int inkOf(const std::string& text) {
    render::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40));
    render::ContextPtr cr(cairo_create(surface.get()));
    render::TextPainter painter;
    painter.draw(cr.get(), text, render::TextStyle{}, {0, 0, 200, 40});
    cairo_surface_flush(surface.get());
    int ink = 0;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface.get()));
    for (int i = 0; i < 200 * 40; ++i) ink += (pixels[i] >> 24) > 128;
    return ink;
}

// The fonts load on a worker while the launching thread goes on; its first text takes them and
// draws with them, while another thread keeps fonts of its own.
TEST(FontLoading, theLaunchingThreadTakesTheFontsLoadedBesideIt) {
    PangoFontMap* before = pango_cairo_font_map_get_default();
    render::startLoadingFonts();
    EXPECT_GT(inkOf("Clipvora 视频"), 100);
    PangoFontMap* taken = pango_cairo_font_map_get_default();
    EXPECT_NE(taken, before);

    PangoFontMap* elsewhere = nullptr;
    std::thread other([&] {
        EXPECT_GT(inkOf("Clipvora 视频"), 100);
        elsewhere = pango_cairo_font_map_get_default();
    });
    other.join();
    EXPECT_NE(elsewhere, taken);

    render::startLoadingFonts();
    EXPECT_GT(inkOf("Clipvora 视频"), 100);
    EXPECT_EQ(pango_cairo_font_map_get_default(), taken) << "loaded once per process";
}

}  // namespace
