#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/render/Bitmap.h"
#include "platform/ui/Geometry.h"

// Conversions between straight-alpha RGBA buffers and cairo's premultiplied native-endian
// ARGB32 surfaces. Internal to the renderer: only render's own sources include cairo.
namespace render {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

struct ContextDeleter {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// A rectangle of the context's user space on the device's pixel grid, where the context only
// scales and moves (no turn or slant): its corner rounded to a whole pixel, its size its scaled
// size rounded, so a rectangle that moves keeps one size. Half a pixel at most from where it
// would fall, which no one sees; what is drawn there can then be a kept picture, copied.
struct DeviceRect {
    int x, y, width, height;
};
std::optional<DeviceRect> onPixelGrid(cairo_t* cr, const ui::Rect& rect);
// Draws pixels of the device rectangle's size onto it as they are: a copy.
void paintOnPixelGrid(cairo_t* cr, cairo_surface_t* surface, const DeviceRect& device);

// A new image surface holding the pixels; nothing for an empty or too large buffer.
SurfacePtr surfaceFromRgba(const std::uint8_t* rgba, int width, int height, int stride);

// A new image surface of width x height pixels filled with the source scaled as paintSurface
// scales it; without alpha when the source has none, so drawing it is a plain copy.
SurfacePtr scaledSurface(cairo_surface_t* source, int width, int height);

// Copies an image surface back into straight-alpha RGBA.
Bitmap bitmapFromSurface(cairo_surface_t* surface);

}  // namespace render
