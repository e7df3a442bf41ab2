/*
 * Allocates an ARGB32 cairo image surface of the size in points times the scale, rounded up, and
 * lets a Renderer draw frames into it to be read back as a Bitmap or written as PNG. A canvas
 * whose size or scale is rejected holds no surface, and every later call draws nothing or returns
 * an empty result.
 */
#include "platform/render/Offscreen.h"

#include <cmath>

#include "platform/render/CairoSurfaces.h"
#include "platform/render/Renderer.h"

namespace render {

namespace {

// Beyond this a canvas is a mistake, not a screen: refuse rather than allocate gigabytes.
constexpr double kMaxSide = 16384;

}  // namespace

Offscreen::Offscreen(ui::Size size, double scale) {
    const double pw = std::ceil(size.width * scale), ph = std::ceil(size.height * scale);
    // The negated comparisons also reject NaN, which fails every test; e.g. 100.2 by 50 points at
    // scale 2 gives 201 by 100 pixels.
    if (!(scale > 0) || !(pw >= 1 && ph >= 1 && pw <= kMaxSide && ph <= kMaxSide)) return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(pw), static_cast<int>(ph));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    surface_.reset(s, cairo_surface_destroy);
    scale_ = scale;
    width_ = static_cast<int>(pw);
    height_ = static_cast<int>(ph);
}

Offscreen::~Offscreen() = default;

void Offscreen::draw(Renderer& renderer, const ui::View& root, ns::Nanos now) {
    if (!surface_) return;
    ContextPtr cr(cairo_create(surface_.get()));
    renderer.drawFrame(cr.get(), root, scale_, now);
}

Bitmap Offscreen::bitmap() const { return surface_ ? bitmapFromSurface(surface_.get()) : Bitmap{}; }

bool Offscreen::writePNG(const std::filesystem::path& path) const {
    return surface_ && cairo_surface_write_to_png(surface_.get(), path.string().c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace render
