/*
 * Fills a layer's rounded rectangle with a linear gradient built from its colours. The start and
 * end points are scaled from unit coordinates onto the bounds, the stops come from the layer's
 * locations or are spaced evenly, and padding carries the end colours past the two points.
 */
#include <cstddef>

#include "platform/render/PaintContext.h"
#include "platform/ui/GradientLayer.h"

namespace render {

void paintGradientLayer(const PaintContext& ctx, const ui::GradientLayer& layer, const ui::Rect& bounds) {
    const auto& colors = layer.colors();
    // No colours, or bounds without area, draw nothing.
    if (colors.empty() || bounds.width() <= 0 || bounds.height() <= 0) return;
    // Start and end are in unit coordinates of the bounds; points outside stretch the ramp so
    // that only part of it falls inside the layer.
    const ui::Point s = layer.startPoint(), e = layer.endPoint();
    // A start of (0, 0) and an end of (0, 1) run the ramp from the top edge to the bottom edge.
    cairo_pattern_t* pattern =
        cairo_pattern_create_linear(bounds.x() + s.x * bounds.width(), bounds.y() + s.y * bounds.height(),
                                    bounds.x() + e.x * bounds.width(), bounds.y() + e.y * bounds.height());
    const auto& locations = layer.locations();
    // Locations are used only when there is one per colour; otherwise three colours fall at 0, 0.5
    // and 1, and a single colour at 0.
    const bool useLocations = locations && locations->size() == colors.size();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        const double offset = useLocations ? (*locations)[i]
                              : colors.size() == 1 ? 0.0
                                                   : static_cast<double>(i) / static_cast<double>(colors.size() - 1);
        const ui::Color& c = colors[i];
        cairo_pattern_add_color_stop_rgba(pattern, offset, c.red, c.green, c.blue, c.alpha);
    }
    // PAD repeats the first and last colours beyond the end points instead of leaving those areas
    // transparent.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_t* cr = ctx.cr;
    roundedRectPath(cr, bounds, layer.cornerRadius());
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
}

}  // namespace render
