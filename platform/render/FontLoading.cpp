#include "platform/render/FontLoading.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "platform/render/TextPainter.h"

namespace render {

namespace {

// What the launch's first frame needs, Latin and Chinese. Pango keeps fonts apart by the scale
// as well as the size, so each pair is a set of its own: the alert's title (17 bold) and message
// (13) measured in points, as the app's layout measures text, and the feed's titles (17) and the
// bar's title (17 bold) drawn at the window's scale. Each set more costs the first frame its wait.
void warmUp(double scale) {
    const std::string sample = "Clipvora 视频 0123";
    const auto style = [](double size, bool bold) {
        TextStyle s;
        s.fontSize = size;
        s.bold = bold;
        return s;
    };
    TextPainter measuring;
    measuring.measure(sample, style(13, false), 280);
    measuring.measure(sample, style(17, true), 280);
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64));
    ContextPtr cr(cairo_create(surface.get()));
    cairo_scale(cr.get(), scale, scale);
    TextPainter drawing;
    drawing.draw(cr.get(), sample, style(17, false), {0, 0, 280, 40});
    drawing.draw(cr.get(), sample, style(17, true), {0, 0, 280, 40});
}

// The fonts' one worker and what it hands over. A process has one font set-up, like the font
// configuration it reads, so this state is the process's. Only the thread that started the
// loading touches the fonts; it says who it is once they are on their way.
struct Loading {
    std::once_flag started;
    std::atomic<std::thread::id> owner{};
    std::shared_future<PangoFontMap*> fonts;  // the owner's
    bool taken = false;                       // the owner's
};

Loading& loading() {
    static Loading state;
    return state;
}

}  // namespace

void startLoadingFonts(double scale) {
    auto& state = loading();
    std::call_once(state.started, [&state, scale] {
        // Made here, not on the worker: making a map starts fontconfig's set-up on a thread of
        // pango's own, the longest step, which so need not wait for the worker to start too. The
        // worker's own map until it is handed over: pango's maps serve one thread at a time.
        PangoFontMap* map = pango_cairo_font_map_new();
        state.fonts = std::async(std::launch::async, [scale, map] {
                          pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
                          warmUp(scale);
                          pango_cairo_font_map_set_default(nullptr);
                          return map;
                      }).share();
        state.owner.store(std::this_thread::get_id(), std::memory_order_release);
    });
}

void takeLoadedFonts() {
    auto& state = loading();
    if (state.owner.load(std::memory_order_acquire) != std::this_thread::get_id() || state.taken) return;
    state.taken = true;
    PangoFontMap* map = state.fonts.get();
    pango_cairo_font_map_set_default(PANGO_CAIRO_FONT_MAP(map));
    g_object_unref(map);
}

}  // namespace render
