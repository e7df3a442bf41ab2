#include "platform/render/PaintContext.h"
#include "platform/ui/ImageView.h"

namespace render {

void paintImageView(const PaintContext& ctx, const ui::ImageView& view, const ui::Rect& bounds) {
    const auto image = view.image();
    if (!image || image->isEmpty()) return;
    // Laid out in the presented bounds, so an image view that grows in an animation scales its
    // picture along; what falls outside shows unless the view clips.
    paintImage(ctx, image, ui::contentRect(view.contentMode(), image->size(), bounds));
}

}  // namespace render
