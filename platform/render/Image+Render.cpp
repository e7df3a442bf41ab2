/*
 * Draws a UI image into a destination rectangle, using the paint context's surface cache. Where
 * the rectangle lands on whole device pixels, a copy scaled to that size is kept and copied;
 * otherwise the unscaled surface is drawn through paintSurface.
 */
#include "platform/render/CairoSurfaces.h"
#include "platform/render/PaintContext.h"
#include "platform/ui/Image.h"

namespace render {

void paintImage(const PaintContext& ctx, const std::shared_ptr<ui::Image>& image, const ui::Rect& dest) {
    if (!image || image->isEmpty()) return;
    const int width = image->pixelWidth(), height = image->pixelHeight(), stride = width * 4;
    // Scaled once and kept while it stays at its size on the screen, then only copied.
    if (const auto device = onPixelGrid(ctx.cr, dest)) {
        if (cairo_surface_t* scaled = ctx.surfaces.scaledSurfaceFor(image, image->rgba().data(), width, height, stride,
                                                                     device->width, device->height)) {
            paintOnPixelGrid(ctx.cr, scaled, *device);
            return;
        }
    }
    // Reached when the matrix turns or slants, or when no scaled surface could be made.
    cairo_surface_t* surface = ctx.surfaces.surfaceFor(image, image->rgba().data(), width, height, stride);
    if (surface) paintSurface(ctx.cr, surface, dest);
}

}  // namespace render
