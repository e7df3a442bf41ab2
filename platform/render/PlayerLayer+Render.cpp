#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/render/CairoSurfaces.h"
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

// The picture's own pixels as a cairo surface: decoded pictures are opaque 0xffRRGGBB words, so
// cairo draws them as they are, without a copy or a premultiplying pass.
SurfacePtr wrapPicture(const av::VideoPicture& picture) {
    if (picture.width() <= 0 || picture.height() <= 0 || !picture.data()) return nullptr;
    // cairo only reads a source surface; the picture stays untouched.
    auto* pixels = const_cast<unsigned char*>(picture.data());
    SurfacePtr surface(cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, picture.width(), picture.height(),
                                                           picture.stride()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return surface;
}

// Draws the picture upright into dest: a picture stored turned (a phone held upright records
// it lying on its side) is turned back clockwise around dest's centre.
void paintUpright(cairo_t* cr, cairo_surface_t* surface, const ui::Rect& dest, int rotationDegrees) {
    if (rotationDegrees == 0) return paintSurface(cr, surface, dest);
    const bool quarter = rotationDegrees % 180 != 0;
    const double w = quarter ? dest.height() : dest.width();
    const double h = quarter ? dest.width() : dest.height();
    cairo_save(cr);
    cairo_translate(cr, dest.midX(), dest.midY());
    // In the y-down space a positive angle turns clockwise.
    cairo_rotate(cr, rotationDegrees * std::numbers::pi / 180.0);
    paintSurface(cr, surface, ui::Rect{-w / 2, -h / 2, w, h});
    cairo_restore(cr);
}

// The part of the device that the context's clip lets through, as a box.
ui::Rect clipOnDevice(cairo_t* cr) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (!(x2 > x1 && y2 > y1)) return {};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}}) {
        cairo_user_to_device(cr, &x, &y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace

void paintPlayerLayer(const PaintContext& ctx, const ui::PlayerLayer& layer, const ui::Rect& bounds) {
    if (!ctx.video) return;
    const auto provider = ctx.video(layer);
    if (!provider) return;
    const std::shared_ptr<const av::VideoPicture> picture = provider->currentFrame(ctx.now);
    if (!picture) return;
    SurfacePtr surface = wrapPicture(*picture);
    if (!surface) return;
    const ui::Size shown{static_cast<double>(picture->presentationWidth()), static_cast<double>(picture->presentationHeight())};
    cairo_save(ctx.cr);
    cairo_rectangle(ctx.cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
    cairo_clip(ctx.cr);
    // Kept for the frame, which also keeps the pixels alive while cairo reads them.
    ctx.shownVideo.push_back({provider, picture, clipOnDevice(ctx.cr)});
    paintUpright(ctx.cr, surface.get(), ui::contentRect(modeFor(layer.videoGravity()), shown, bounds), picture->rotationDegrees);
    cairo_restore(ctx.cr);
}

}  // namespace render
