/*
 * Stores pixels row by row, four bytes each in r, g, b, a order, so pixel (x, y) starts at byte (y
 * * width + x) * 4; coordinates outside the buffer read as transparent and writes to them are
 * dropped.
 */
#include "platform/render/Bitmap.h"

#include "platform/render/CairoSurfaces.h"

namespace render {

// A negative or zero side clamps to 0, giving an empty buffer; 3 x 2 allocates 24 zeroed bytes,
// all transparent.
Bitmap::Bitmap(int width, int height)
    : width_(width > 0 ? width : 0),
      height_(height > 0 ? height : 0),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4, 0) {}

Rgba8 Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Bitmap::setPixel(int x, int y, Rgba8 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

bool Bitmap::writePNG(const std::filesystem::path& path) const {
    if (isEmpty()) return false;
    // The buffer's straight alpha becomes cairo's premultiplied form before encoding; an empty
    // bitmap answers false before any surface is made.
    SurfacePtr surface = surfaceFromRgba(data(), width_, height_, stride());
    return surface && cairo_surface_write_to_png(surface.get(), path.string().c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace render
