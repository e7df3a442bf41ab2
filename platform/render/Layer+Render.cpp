/*
 * Cairo helpers for painting layers: entering a layer's coordinates, rounded-rectangle paths, box
 * background and border, free-standing layers with their sublayers, and scaled image surfaces.
 * paintFreeLayer saves the context, moves into the layer's bounds coordinates, groups for opacity
 * where needed, clips, paints the box, then the subclass content by dynamic type, then its free
 * sublayers recursively, and restores. paintSurface stretches pixels over a rectangle and picks
 * the filter by how far they shrink.
 */
#include <algorithm>
#include <cmath>

#include "platform/render/PaintContext.h"
#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/ShapeLayer.h"

namespace render {

// Order matters: translate to the position, then apply the transform around that point, then move
// the bounds centre onto it; e.g. bounds {0,0,100,50} at position (200,100) with no transform puts
// bounds point (50,25) at (200,100).
void enterCoordinates(cairo_t* cr, ui::Point position, const ui::Rect& bounds, const ui::AffineTransform& t) {
    cairo_translate(cr, position.x, position.y);
    if (!t.isIdentity()) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
        cairo_transform(cr, &m);
    }
    cairo_translate(cr, -bounds.midX(), -bounds.midY());
}

void roundedRectPath(cairo_t* cr, const ui::Rect& r, double radius) {
    const ui::Rect s = r.standardized();
    // The radius is capped at half the shorter side, so a 40 by 20 rectangle with radius 30 gets
    // 10 and its short ends become semicircles; a negative radius becomes 0 and draws a plain
    // rectangle.
    radius = std::clamp(radius, 0.0, std::min(s.width(), s.height()) * 0.5);
    if (radius <= 0) {
        cairo_rectangle(cr, s.x(), s.y(), s.width(), s.height());
        return;
    }
    const double x0 = s.minX(), y0 = s.minY(), x1 = s.maxX(), y1 = s.maxY();
    cairo_new_sub_path(cr);
    // Four quarter arcs going clockwise from the top-right corner; cairo joins them with straight
    // edges and close_path adds the last one.
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void setSourceColor(cairo_t* cr, const ui::Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

void paintLayerBox(const PaintContext& ctx, const ui::Layer& layer, const ui::Rect& bounds,
                   const std::optional<ui::Color>& background) {
    paintLayerBackground(ctx, layer, bounds, background);
    paintLayerBorder(ctx, layer, bounds);
}

void paintLayerBackground(const PaintContext& ctx, const ui::Layer& layer, const ui::Rect& rect,
                          const std::optional<ui::Color>& background) {
    if (!background || background->alpha <= 0) return;
    roundedRectPath(ctx.cr, rect, layer.cornerRadius());
    setSourceColor(ctx.cr, *background);
    cairo_fill(ctx.cr);
}

void paintLayerBorder(const PaintContext& ctx, const ui::Layer& layer, const ui::Rect& bounds) {
    cairo_t* cr = ctx.cr;
    const double w = layer.borderWidth();
    if (w <= 0 || layer.borderColor().alpha <= 0) return;
    setSourceColor(cr, layer.borderColor());
    // The border lies inside the bounds, as the phone draws it, so one as wide as half the layer
    // covers all of it.
    const ui::Rect line = bounds.insetBy(w * 0.5, w * 0.5);
    // When insetting by half the width on each side leaves a null rectangle, the whole rounded box
    // is filled in the border colour instead of stroked.
    if (line.isNull()) {
        roundedRectPath(cr, bounds, layer.cornerRadius());
        cairo_fill(cr);
        return;
    }
    // The stroke's centre line sits half the width inside, so its radius shrinks by the same half
    // to keep the outer edge on the layer's own corner curve.
    roundedRectPath(cr, line, std::max(layer.cornerRadius() - w * 0.5, 0.0));
    cairo_set_line_width(cr, w);
    cairo_stroke(cr);
}

void paintFreeSublayers(const PaintContext& ctx, const ui::Layer& layer) {
    for (const auto& sub : layer.sublayers()) {
        if (sub && !sub->owningView()) paintFreeLayer(ctx, *sub);
    }
}

void paintFreeLayer(const PaintContext& ctx, const ui::Layer& layer) {
    if (layer.isHidden()) return;
    // Noted before the early return: a fade from nothing is running too.
    if (layer.hasRunningAnimations(ctx.now)) ctx.layerAnimating = true;
    const double opacity = layer.presentationOpacity(ctx.now);
    if (opacity <= 0) return;
    cairo_t* cr = ctx.cr;
    cairo_save(cr);
    enterCoordinates(cr, layer.position(), layer.bounds(), layer.presentationTransform(ctx.now));
    // Below full opacity, everything is drawn into a group and composited once, so overlapping
    // background, content and sublayers fade as one picture instead of showing through each other.
    const bool group = opacity < 1;
    if (group) cairo_push_group(cr);
    const ui::Rect bounds = layer.bounds();
    if (layer.masksToBounds()) {
        roundedRectPath(cr, bounds, layer.cornerRadius());
        cairo_clip(cr);
    }
    paintLayerBox(ctx, layer, bounds, layer.backgroundColor());
    // Gradient, player and shape layers are tried in that order; a plain layer paints only its
    // box.
    if (const auto* gradient = dynamic_cast<const ui::GradientLayer*>(&layer)) {
        paintGradientLayer(ctx, *gradient, bounds);
    } else if (const auto* player = dynamic_cast<const ui::PlayerLayer*>(&layer)) {
        paintPlayerLayer(ctx, *player, bounds);
    } else if (const auto* shape = dynamic_cast<const ui::ShapeLayer*>(&layer)) {
        paintShapeLayer(ctx, *shape);
    }
    paintFreeSublayers(ctx, layer);
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, opacity);
    }
    cairo_restore(cr);
}

void paintSurface(cairo_t* cr, cairo_surface_t* surface, const ui::Rect& dest) {
    const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    if (w <= 0 || h <= 0 || dest.width() <= 0 || dest.height() <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dest.x(), dest.y(), dest.width(), dest.height());
    cairo_clip(cr);
    cairo_translate(cr, dest.x(), dest.y());
    cairo_scale(cr, dest.width() / w, dest.height() / h);
    cairo_set_source_surface(cr, surface, 0, 0);
    // Pad, not repeat: the edge pixels of a scaled image must not bleed in from the other side.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Bilinear sampling is right from enlarging down to half size; only a stronger reduction
    // needs cairo's costlier box filtering to keep fine detail from aliasing.
    double dx = w, dy = h;
    cairo_user_to_device_distance(cr, &dx, &dy);
    // dx and dy are the surface's full size in device pixels; e.g. a 400-pixel-wide image drawn
    // 150 device pixels wide is below half and gets CAIRO_FILTER_GOOD, while at 250 it stays
    // bilinear.
    const bool strongReduction = std::abs(dx) < w * 0.5 || std::abs(dy) < h * 0.5;
    cairo_pattern_set_filter(cairo_get_source(cr), strongReduction ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace render
