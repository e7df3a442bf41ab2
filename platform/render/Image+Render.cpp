#include "platform/render/PaintContext.h"
#include "platform/ui/Image.h"

namespace render {

void paintImage(const PaintContext& ctx, const std::shared_ptr<ui::Image>& image, const ui::Rect& dest) {
    if (!image || image->isEmpty()) return;
    cairo_surface_t* surface = ctx.surfaces.surfaceFor(image, image->rgba().data(), image->pixelWidth(),
                                                       image->pixelHeight(), image->pixelWidth() * 4);
    if (surface) paintSurface(ctx.cr, surface, dest);
}

}  // namespace render
