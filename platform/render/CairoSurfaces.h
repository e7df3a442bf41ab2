#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>

#include "platform/render/Bitmap.h"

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

// A new image surface holding the pixels; nothing for an empty or too large buffer.
SurfacePtr surfaceFromRgba(const std::uint8_t* rgba, int width, int height, int stride);

// Copies an image surface back into straight-alpha RGBA.
Bitmap bitmapFromSurface(cairo_surface_t* surface);

}  // namespace render
