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

}  // namespace

void paintView(const PaintContext& ctx, const ui::View& view) {
    if (view.isHidden()) return;
    const double alpha = view.presentationAlpha(ctx.now);
    if (alpha <= 0) return;
    cairo_t* cr = ctx.cr;
    const ui::Rect bounds = view.presentationBounds(ctx.now);
    cairo_save(cr);
    enterCoordinates(cr, view.presentationCenter(ctx.now), bounds, view.presentationTransform(ctx.now));
    // A translucent view fades as one picture, not subview by subview.
    const bool group = alpha < 1;
    if (group) cairo_push_group(cr);
    const ui::Layer& layer = *view.layer();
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
