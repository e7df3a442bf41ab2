/*
 * Converts between straight-alpha RGBA byte buffers and cairo's premultiplied ARGB32 image
 * surfaces, makes pre-scaled copies of image surfaces, and snaps user-space rectangles to whole
 * device pixels. onPixelGrid and paintOnPixelGrid work as a pair: the first answers a DeviceRect
 * only under a matrix that just scales and moves, and the second draws a surface of exactly that
 * size with the identity matrix, so its pixels land one to one. Pixels of ARGB32 surfaces are read
 * and written as single 32-bit words with alpha in the top byte.
 */
#include "platform/render/CairoSurfaces.h"

#include <cmath>

#include "platform/render/PaintContext.h"

namespace render {

namespace {

// Rounds to the nearest value: c 200 at a 128 gives (25600 + 127) / 255 = 100.
std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

// The inverse with rounding, clamped because a premultiplied channel above its alpha would exceed
// 255; c 100 at a 128 gives (25500 + 64) / 128 = 199, so a round trip can lose a step. Zero alpha
// answers 0.
std::uint8_t unpremultiply(std::uint32_t c, std::uint32_t a) {
    if (a == 0) return 0;
    const std::uint32_t v = (c * 255 + a / 2) / a;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

std::optional<DeviceRect> onPixelGrid(cairo_t* cr, const ui::Rect& rect) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // A turn, slant, mirror or zero scale answers nothing, and the caller draws the ordinary way;
    // the negated tests also reject NaN.
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return std::nullopt;
    const double x = m.xx * rect.minX() + m.x0, y = m.yy * rect.minY() + m.y0;
    const double width = m.xx * rect.width(), height = m.yy * rect.height();
    // 2^24 keeps the values far inside int and where doubles hold whole numbers exactly; the
    // negated test also rejects NaN and infinities.
    constexpr double kLimit = 1 << 24;
    if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit && width < kLimit && height < kLimit)) return std::nullopt;
    // Corner and size round separately, so the size does not depend on position: a width of 100.4
    // gives 100 pixels at x 10.6 as at x 10.4.
    const DeviceRect r{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                       static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
    // A rectangle narrower or shorter than half a device pixel has nothing to copy.
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    return r;
}

void paintOnPixelGrid(cairo_t* cr, cairo_surface_t* surface, const DeviceRect& device) {
    cairo_save(cr);
    // Under the identity matrix the surface's pixel (0, 0) sits on device pixel (x, y); save and
    // restore give the caller back its matrix and source.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, device.x, device.y, device.width, device.height);
    cairo_set_source_surface(cr, surface, device.x, device.y);
    cairo_fill(cr);
    cairo_restore(cr);
}

SurfacePtr surfaceFromRgba(const std::uint8_t* rgba, int width, int height, int stride) {
    // Rejects a null buffer, an empty size, or a stride shorter than one row of four-byte pixels.
    if (!rgba || width <= 0 || height <= 0 || stride < width * 4) return nullptr;
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    // Flush before writing the pixels directly, and mark dirty afterwards so cairo picks up the
    // change.
    cairo_surface_flush(surface.get());
    unsigned char* dst = cairo_image_surface_get_data(surface.get());
    const int dstStride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * stride;
        auto* row = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::size_t>(y) * dstStride);
        for (int x = 0; x < width; ++x, src += 4) {
            const std::uint8_t a = src[3];
            // Most pictures (every cover) are opaque: nothing to multiply.
            if (a == 255) {
                // An opaque pixel packs R, G, B into bits 16, 8 and 0 unchanged, with alpha 0xff
                // on top.
                row[x] = 0xff000000u | (std::uint32_t{src[0]} << 16) | (std::uint32_t{src[1]} << 8) | src[2];
                continue;
            }
            // Each colour channel is scaled by alpha, as ARGB32 requires.
            row[x] = (std::uint32_t{a} << 24) | (std::uint32_t{premultiply(src[0], a)} << 16) |
                     (std::uint32_t{premultiply(src[1], a)} << 8) | premultiply(src[2], a);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

namespace {

// RGB24 has no alpha, and formats other than ARGB32 count as not opaque; the scan stops at the
// first pixel whose alpha byte is not 0xff, so an opaque surface costs a full pass.
bool isOpaque(cairo_surface_t* surface) {
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24) return true;
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) return false;
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) != 0xff) return false;
        }
    }
    return true;
}

}  // namespace

SurfacePtr scaledSurface(cairo_surface_t* source, int width, int height) {
    if (!source || cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE || width <= 0 || height <= 0) return nullptr;
    // An RGB24 target is chosen only when the source has no pixel below full alpha.
    SurfacePtr scaled(cairo_image_surface_create(isOpaque(source) ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(scaled.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    ContextPtr cr(cairo_create(scaled.get()));
    // SOURCE replaces the destination instead of blending over it, so the scaled pixels are stored
    // as paintSurface produces them.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    paintSurface(cr.get(), source, {0, 0, static_cast<double>(width), static_cast<double>(height)});
    // The context is destroyed before the flush, so all drawing into the surface has finished when
    // it is handed out.
    cr.reset();
    cairo_surface_flush(scaled.get());
    return scaled;
}

Bitmap bitmapFromSurface(cairo_surface_t* surface) {
    // A null or non-image surface answers an empty Bitmap.
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return {};
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    Bitmap out(width, height);
    // Without pixel data the answer is a zeroed, transparent bitmap of the surface's reported
    // size.
    if (!src) return out;
    std::uint8_t* dst = out.data();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < width; ++x, dst += 4) {
            // Alpha is the top byte; each colour is unpremultiplied against it before being stored
            // in r, g, b order.
            const std::uint32_t p = row[x], a = p >> 24;
            dst[0] = unpremultiply((p >> 16) & 0xff, a);
            dst[1] = unpremultiply((p >> 8) & 0xff, a);
            dst[2] = unpremultiply(p & 0xff, a);
            dst[3] = static_cast<std::uint8_t>(a);
        }
    }
    return out;
}

}  // namespace render
