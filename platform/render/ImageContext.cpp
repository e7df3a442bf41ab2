/*
 * Keeps a per-thread stack of offscreen ARGB32 surfaces: begin pushes one, end pops one, and
 * drawing, view rendering and image capture all act on the top one. Each operation makes a fresh
 * cairo context scaled by the context's scale, so callers work in points. Captured images come
 * back as straight-alpha RGBA carrying that scale, and any image can be encoded as PNG bytes.
 */
#include "platform/render/ImageContext.h"

#include <cmath>
#include <vector>

#include "platform/render/CairoSurfaces.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace render {

namespace {

// Beyond this a context is a mistake, not a picture: refuse rather than allocate gigabytes.
constexpr double kMaxSide = 16384;

struct ImageContext {
    // Null entries still take a place on the stack, so begin and end stay paired.
    SurfacePtr surface;  // null when the size makes no picture
    double scale = 1;
    bool opaque = false;
};

// Image contexts belong to the thread that opened them, like the phone's.
thread_local std::vector<ImageContext> tContexts;

cairo_surface_t* currentSurface() {
    return tContexts.empty() ? nullptr : tContexts.back().surface.get();
}

ContextPtr currentCairo() {
    cairo_surface_t* s = currentSurface();
    if (!s) return nullptr;
    ContextPtr cr(cairo_create(s));
    // Each new context starts at the scale, so the points of the callers become pixels.
    cairo_scale(cr.get(), tContexts.back().scale, tContexts.back().scale);
    return cr;
}

SurfacePtr makeSurface(ui::Size size, double scale) {
    // Sides round up to whole pixels: 10.2 x 3 points at scale 2 make a 21 x 6 surface.
    const double pw = std::ceil(size.width * scale), ph = std::ceil(size.height * scale);
    // The negated test also rejects NaN sizes.
    if (!(pw >= 1 && ph >= 1 && pw <= kMaxSide && ph <= kMaxSide)) return nullptr;
    SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pw), static_cast<int>(ph)));
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return s;
}

}  // namespace

void beginImageContext(ui::Size size) { beginImageContextWithOptions(size, false, 1); }

void beginImageContextWithOptions(ui::Size size, bool opaque, double scale) {
    // A zero, negative, NaN or infinite scale falls back to the main screen's scale.
    if (!(scale > 0) || !std::isfinite(scale)) scale = ui::Screen::mainScreen().scale();
    ImageContext c{makeSurface(size, scale), scale, opaque};
    // An opaque context starts filled with black.
    if (c.surface && opaque) {
        ContextPtr cr(cairo_create(c.surface.get()));
        cairo_set_source_rgb(cr.get(), 0, 0, 0);
        cairo_paint(cr.get());
    }
    // Pushed even when the surface is null, so a matching endImageContext still pops it.
    tContexts.push_back(std::move(c));
}

void endImageContext() {
    // Extra calls on an empty stack are ignored.
    if (!tContexts.empty()) tContexts.pop_back();
}

bool hasCurrentImageContext() { return !tContexts.empty(); }

std::shared_ptr<ui::Image> getImageFromCurrentImageContext() {
    cairo_surface_t* s = currentSurface();
    if (!s) return nullptr;
    Bitmap b = bitmapFromSurface(s);
    // The bitmap is tightly packed, so stride times height covers every byte.
    std::vector<std::uint8_t> rgba(b.data(), b.data() + static_cast<std::size_t>(b.stride()) * b.height());
    if (tContexts.back().opaque) {
        // For an opaque context every alpha byte is forced to 255.
        for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    }
    return ui::Image::imageWithPixels(b.width(), b.height(), std::move(rgba), tContexts.back().scale);
}

void drawImageInRect(const ui::Image& image, const ui::Rect& rect) {
    ContextPtr cr = currentCairo();
    if (!cr || image.isEmpty() || rect.isEmpty()) return;
    SurfacePtr src = surfaceFromRgba(image.rgba().data(), image.pixelWidth(), image.pixelHeight(), image.pixelWidth() * 4);
    if (!src) return;
    cairo_translate(cr.get(), rect.x(), rect.y());
    // Maps image pixels onto the rectangle: a 100-pixel-wide image in a 50-point rectangle scales
    // by 0.5.
    cairo_scale(cr.get(), rect.width() / image.pixelWidth(), rect.height() / image.pixelHeight());
    cairo_set_source_surface(cr.get(), src.get(), 0, 0);
    // Edge pixels repeat outwards, so a stretched picture does not fade at its borders.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    // The path is in image pixels after the transform, so the fill covers exactly the rectangle.
    cairo_rectangle(cr.get(), 0, 0, image.pixelWidth(), image.pixelHeight());
    cairo_fill(cr.get());
}

void renderViewInCurrentContext(const ui::View& view, ns::Nanos now) {
    ContextPtr cr = currentCairo();
    if (!cr) return;
    // The renderer places the view by its centre and transform in its superview; undo that so
    // the view's bounds origin lands on the context's origin.
    const ui::Rect b = view.presentationBounds(now);
    const ui::Point c = view.presentationCenter(now);
    const ui::AffineTransform t = view.presentationTransform(now);
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // A transform that cannot be inverted draws nothing.
    if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) return;
    // Cairo applies these in reverse to each point: subtract the centre, undo the transform, then
    // add the bounds' half-size offset, so the view's centre lands at its bounds' midpoint
    // relative to their origin.
    cairo_translate(cr.get(), -b.x() + b.midX(), -b.y() + b.midY());
    cairo_transform(cr.get(), &m);
    cairo_translate(cr.get(), -c.x, -c.y);
    Renderer renderer;
    renderer.draw(cr.get(), view, now);
}

std::optional<std::vector<std::uint8_t>> pngDataOfImage(const ui::Image& image) {
    if (image.isEmpty()) return std::nullopt;
    SurfacePtr s = surfaceFromRgba(image.rgba().data(), image.pixelWidth(), image.pixelHeight(), image.pixelWidth() * 4);
    if (!s) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    // A lambda without captures converts to the plain function pointer cairo expects; each chunk
    // is appended to the vector passed as the closure.
    const auto append = [](void* closure, const unsigned char* data, unsigned int length) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
        out->insert(out->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    if (cairo_surface_write_to_png_stream(s.get(), append, &bytes) != CAIRO_STATUS_SUCCESS) return std::nullopt;
    return bytes;
}

}  // namespace render
