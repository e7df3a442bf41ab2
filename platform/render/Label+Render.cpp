/*
 * Turns a label's font, colour, alignment, line count and shrink settings into a TextStyle and has
 * the shared text painter draw the text in the bounds the caller passes; a missing or empty text
 * draws nothing.
 */
#include "platform/render/PaintContext.h"
#include "platform/ui/Label.h"

namespace render {

namespace {

// Left, and any value outside the listed cases, maps to TextAlign::Left.
TextAlign alignOf(ui::TextAlignment a) {
    switch (a) {
        case ui::TextAlignment::Center: return TextAlign::Center;
        case ui::TextAlignment::Right: return TextAlign::Right;
        case ui::TextAlignment::Left: break;
    }
    return TextAlign::Left;
}

}  // namespace

void paintLabel(const PaintContext& ctx, const ui::Label& label, const ui::Rect& bounds) {
    const auto& text = label.text();
    if (!text || text->empty()) return;
    TextStyle style;
    style.fontSize = label.font().pointSize;
    style.bold = label.font().bold;
    style.color = label.textColor();
    style.align = alignOf(label.textAlignment());
    style.numberOfLines = label.numberOfLines();
    style.shrinkToFit = label.adjustsFontSizeToFitWidth();
    // A factor of 0 leaves the floor to the system; half the size keeps text readable.
    style.minimumScale = label.minimumScaleFactor() > 0 ? label.minimumScaleFactor() : 0.5;
    ctx.text.draw(ctx.cr, *text, style, bounds);
}

}  // namespace render
