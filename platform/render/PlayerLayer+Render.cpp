#include "platform/render/PaintContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PlayerLayer.h"

namespace render {

namespace {

ui::ContentMode modeFor(ui::VideoGravity gravity) {
    switch (gravity) {
        case ui::VideoGravity::ResizeAspectFill: return ui::ContentMode::ScaleAspectFill;
        case ui::VideoGravity::Resize: return ui::ContentMode::ScaleToFill;
        case ui::VideoGravity::ResizeAspect: break;
    }
    return ui::ContentMode::ScaleAspectFit;
}

}  // namespace

void paintPlayerLayer(const PaintContext& ctx, const ui::PlayerLayer& layer, const ui::Rect& bounds) {
    if (!ctx.video) return;
    const auto provider = ctx.video(layer);
    if (!provider) return;
    const std::shared_ptr<const Bitmap> frame = provider->currentFrame(ctx.now);
    if (!frame || frame->isEmpty()) return;
    ctx.shownVideo.push_back({provider, frame});
    cairo_surface_t* surface =
        ctx.surfaces.surfaceFor(frame, frame->data(), frame->width(), frame->height(), frame->stride());
    if (!surface) return;
    const ui::Size size{static_cast<double>(frame->width()), static_cast<double>(frame->height())};
    cairo_save(ctx.cr);
    cairo_rectangle(ctx.cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    cairo_clip(ctx.cr);
    paintSurface(ctx.cr, surface, ui::contentRect(modeFor(layer.videoGravity()), size, bounds));
    cairo_restore(ctx.cr);
}

}  // namespace render
