#include <cmath>
#include <optional>

#include "platform/render/PaintContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace render {

namespace {

// cairo paints a picture at this alpha or less as nothing at all: a view so faint, as one that has
// only begun to fade in, is skipped whole, with everything that drawing it would prepare.
constexpr double kInvisibleAlpha = 255.0 / 65535.0;

// The view's own content, between its background and its sublayers: text, images, control
// parts. Each kind has its paint function in a file beside the kind's name.
void paintContent(const PaintContext& ctx, const ui::View& view, const ui::Rect& bounds) {
    if (const auto* label = dynamic_cast<const ui::Label*>(&view)) {
        paintLabel(ctx, *label, bounds);
    } else if (const auto* image = dynamic_cast<const ui::ImageView*>(&view)) {
        paintImageView(ctx, *image, bounds);
    } else if (const auto* button = dynamic_cast<const ui::Button*>(&view)) {
        paintButton(ctx, *button, bounds);
    } else if (const auto* slider = dynamic_cast<const ui::Slider*>(&view)) {
        paintSlider(ctx, *slider, bounds);
    } else if (const auto* field = dynamic_cast<const ui::TextField*>(&view)) {
        paintTextField(ctx, *field, bounds);
    }
}

// A view's background fills its bounds; a bar's may reach beyond them, behind the status bar.
ui::Rect backgroundRect(const ui::View& view, const ui::Rect& bounds) {
    const auto* bar = dynamic_cast<const ui::NavigationBar*>(&view);
    return bar ? bar->backgroundRect(bounds) : bounds;
}

bool drawsContent(const ui::View& view) {
    return dynamic_cast<const ui::Label*>(&view) || dynamic_cast<const ui::ImageView*>(&view) ||
           dynamic_cast<const ui::Button*>(&view) || dynamic_cast<const ui::Slider*>(&view) ||
           dynamic_cast<const ui::TextField*>(&view) || dynamic_cast<const ui::NavigationBar*>(&view);
}

// A translucent view fades as one picture, but where nothing lies on its background that
// picture is the background itself. So when the view draws nothing of its own but a background
// and each of its subviews keeps its drawing inside its frame (it clips to its bounds), only the
// rectangle around the subviews needs a picture of its own: a dimming view over the screen with
// a box on it costs the box, not the screen. That rectangle, in the view's bounds coordinates;
// nothing where the whole view needs its picture.
std::optional<ui::Rect> fadingArea(const ui::View& view, const ui::Rect& bounds, ns::Nanos now) {
    const ui::Layer& layer = *view.layer();
    if (drawsContent(view) || (layer.borderWidth() > 0 && layer.borderColor().alpha > 0)) return std::nullopt;
    for (const auto& sub : layer.sublayers()) {
        if (sub && !sub->owningView()) return std::nullopt;
    }
    ui::Rect area;
    for (const auto& sub : view.subviews()) {
        if (!sub || sub->isHidden()) continue;
        if (!sub->clipsToBounds()) return std::nullopt;
        const ui::Rect frame = sub->presentationFrame(now).intersection(bounds);
        if (frame.isEmpty()) continue;
        area = area.isEmpty() ? frame : area.unionWith(frame);
    }
    return area;
}

// The area grown to whole device pixels, so the two parts meet without an antialiased seam;
// nothing where the drawing turns or slants, since no rectangle then lies on the pixels.
std::optional<ui::Rect> onWholePixels(cairo_t* cr, const ui::Rect& area) {
    if (area.isEmpty()) return area;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return std::nullopt;
    const double x0 = std::floor(m.xx * area.minX() + m.x0), x1 = std::ceil(m.xx * area.maxX() + m.x0);
    const double y0 = std::floor(m.yy * area.minY() + m.y0), y1 = std::ceil(m.yy * area.maxY() + m.y0);
    return ui::Rect{(x0 - m.x0) / m.xx, (y0 - m.y0) / m.yy, (x1 - x0) / m.xx, (y1 - y0) / m.yy};
}

// The view's background at its alpha around the area, and the area as a picture of its own.
void paintFadingAroundArea(const PaintContext& ctx, const ui::View& view, const ui::Rect& bounds, double alpha,
                           const ui::Rect& area) {
    cairo_t* cr = ctx.cr;
    const ui::Layer& layer = *view.layer();
    if (auto background = view.presentationBackgroundColor(ctx.now)) {
        cairo_save(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_rectangle(cr, bounds.x(), bounds.y(), bounds.width(), bounds.height());
        if (!area.isEmpty()) cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
        cairo_clip(cr);
        background->alpha *= alpha;
        paintLayerBackground(ctx, layer, bounds, background);
        cairo_restore(cr);
    }
    if (area.isEmpty()) return;
    cairo_save(cr);
    cairo_rectangle(cr, area.x(), area.y(), area.width(), area.height());
    cairo_clip(cr);
    cairo_push_group(cr);
    paintLayerBackground(ctx, layer, bounds, view.presentationBackgroundColor(ctx.now));
    for (const auto& sub : view.subviews()) {
        if (sub) paintView(ctx, *sub);
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

}  // namespace

void paintView(const PaintContext& ctx, const ui::View& view) {
    if (view.isHidden()) return;
    const double alpha = view.presentationAlpha(ctx.now);
    if (alpha <= kInvisibleAlpha) return;
    cairo_t* cr = ctx.cr;
    const ui::Rect bounds = view.presentationBounds(ctx.now);
    cairo_save(cr);
    enterCoordinates(cr, view.presentationCenter(ctx.now), bounds, view.presentationTransform(ctx.now));
    const ui::Layer& layer = *view.layer();
    if (alpha < 1) {
        auto area = fadingArea(view, bounds, ctx.now);
        if (area) area = onWholePixels(cr, *area);
        if (area) {
            if (view.clipsToBounds()) {
                roundedRectPath(cr, bounds, layer.cornerRadius());
                cairo_clip(cr);
            }
            paintFadingAroundArea(ctx, view, bounds, alpha, *area);
            cairo_restore(cr);
            return;
        }
    }
    // A translucent view fades as one picture, not subview by subview.
    const bool group = alpha < 1;
    if (group) cairo_push_group(cr);
    if (view.clipsToBounds()) {
        roundedRectPath(cr, bounds, layer.cornerRadius());
        cairo_clip(cr);
    }
    paintLayerBackground(ctx, layer, backgroundRect(view, bounds), view.presentationBackgroundColor(ctx.now));
    paintLayerBorder(ctx, layer, bounds);
    paintContent(ctx, view, bounds);
    paintFreeSublayers(ctx, layer);
    for (const auto& sub : view.subviews()) {
        if (sub) paintView(ctx, *sub);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
}

}  // namespace render
