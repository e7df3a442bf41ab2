/*
 * Strokes and fills a shape layer's rounded-rectangle path with cairo, and draws nothing when
 * there is no path or no visible paint.
 */
#include "platform/render/PaintContext.h"
#include "platform/ui/ShapeLayer.h"

namespace render {

void paintShapeLayer(const PaintContext& ctx, const ui::ShapeLayer& layer) {
    const auto& path = layer.path();
    if (!path) return;
    cairo_t* cr = ctx.cr;
    const auto fill = layer.fillColor();
    const auto stroke = layer.strokeColor();
    const double width = layer.lineWidth();
    const bool fills = fill && fill->alpha > 0;
    const bool strokes = stroke && stroke->alpha > 0 && width > 0;
    if (!fills && !strokes) return;
    roundedRectPath(cr, path->rect, path->cornerRadius);
    if (fills) {
        setSourceColor(cr, *fill);
        // The path is preserved so the stroke can reuse it; the stroke is drawn over the fill.
        cairo_fill_preserve(cr);
    }
    if (strokes) {
        cairo_set_line_width(cr, width);
        setSourceColor(cr, *stroke);
        cairo_stroke_preserve(cr);
    }
    // Drops the preserved path so it does not carry into later drawing on this context.
    cairo_new_path(cr);
}

}  // namespace render
