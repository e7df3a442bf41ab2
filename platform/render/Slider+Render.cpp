#include <algorithm>
#include <cmath>

#include "platform/render/PaintContext.h"
#include "platform/ui/Slider.h"

namespace render {

namespace {

const ui::Color kDefaultMinimumTrack{0.0, 0.478, 1.0, 1};  // the phone's tint blue
const ui::Color kDefaultMaximumTrack{0.72, 0.72, 0.72, 1};

void paintDefaultThumb(cairo_t* cr, const ui::Rect& r) {
    const double radius = std::min(r.width(), r.height()) * 0.5;
    cairo_arc(cr, r.midX(), r.midY() + 0.5, radius, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
    cairo_fill(cr);
    cairo_arc(cr, r.midX(), r.midY(), radius - 0.5, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

}  // namespace

// Track and thumb come from the slider's own geometry, so drawing and dragging agree.
void paintSlider(const PaintContext& ctx, const ui::Slider& slider, const ui::Rect&) {
    cairo_t* cr = ctx.cr;
    // The thumb glides when setValue was animated: its presented value, not the model's.
    const float value = slider.presentationValue(ctx.now);
    const ui::Rect track = slider.trackRect();
    const ui::Rect thumb = slider.thumbRectForValue(value);
    const double split = std::clamp(thumb.midX(), track.minX(), track.maxX());
    const double radius = track.height() * 0.5;

    roundedRectPath(cr, {split, track.y(), track.maxX() - split, track.height()}, radius);
    setSourceColor(cr, slider.maximumTrackTintColor().value_or(kDefaultMaximumTrack));
    cairo_fill(cr);
    roundedRectPath(cr, {track.x(), track.y(), split - track.x(), track.height()}, radius);
    setSourceColor(cr, slider.minimumTrackTintColor().value_or(kDefaultMinimumTrack));
    cairo_fill(cr);

    const auto image = slider.currentThumbImage();
    if (image && !image->isEmpty()) {
        paintImage(ctx, image, thumb);
    } else {
        paintDefaultThumb(cr, thumb);
    }
}

}  // namespace render
