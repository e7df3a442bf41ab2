/*
 * Draws a text field: its text or placeholder clipped to an inset area, a caret while the field is
 * first responder, and a clear button when one is shown. The text area's right edge stops where
 * the clear button begins. While the field is being edited, a text wider than the area is shifted
 * left so its end, where the caret is, stays in view.
 */
#include <algorithm>
#include <cmath>

#include "platform/render/PaintContext.h"
#include "platform/ui/TextField.h"

namespace render {

namespace {

constexpr double kTextInset = 4;
constexpr double kCaretWidth = 2;
const ui::Color kCaretColor = ui::Color::rgba(0, 122 / 255.0, 1);
const ui::Color kPlaceholderColor = ui::Color::colorWithWhite(0.7);
const ui::Color kClearButtonColor = ui::Color::colorWithWhite(0.7);

// The grey disc with a white cross that empties the field.
void paintClearButton(cairo_t* cr, const ui::Rect& r) {
    const double radius = std::min(r.width(), r.height()) * 0.5 - 1;
    if (radius <= 0) return;
    setSourceColor(cr, kClearButtonColor);
    cairo_arc(cr, r.midX(), r.midY(), radius, 0, 2 * M_PI);
    cairo_fill(cr);
    const double arm = radius * 0.4;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, r.midX() - arm, r.midY() - arm);
    cairo_line_to(cr, r.midX() + arm, r.midY() + arm);
    cairo_move_to(cr, r.midX() + arm, r.midY() - arm);
    cairo_line_to(cr, r.midX() - arm, r.midY() + arm);
    cairo_stroke(cr);
}

}  // namespace

void paintTextField(const PaintContext& ctx, const ui::TextField& field, const ui::Rect& bounds) {
    cairo_t* cr = ctx.cr;
    const bool clear = field.showsClearButton();
    // With a clear button, the right margin is the distance from the button's left edge to the
    // field's right edge.
    const double right = clear ? bounds.maxX() - field.clearButtonRect().minX() : kTextInset;
    const ui::Rect area{bounds.x() + kTextInset, bounds.y(), std::max(bounds.width() - kTextInset - right, 0.0),
                        bounds.height()};
    const std::string shown = field.displayedText();
    const bool placeholder = shown.empty() && field.placeholder() && !field.placeholder()->empty();
    TextStyle style;
    style.fontSize = field.font().pointSize;
    style.bold = field.font().bold;
    style.color = placeholder ? kPlaceholderColor : field.textColor();
    const std::string& text = placeholder ? *field.placeholder() : shown;
    const double width = text.empty() ? 0 : ctx.text.measure(text, style).width;
    // Typing goes on at the end: a text wider than the field shows its end, as the caret does.
    const bool editing = field.isFirstResponder() && !placeholder;
    // With an area 100 wide and a text 130 wide, x is area.x() - 30, so the last 100 points show;
    // a shorter text starts at area.x().
    const double x = editing ? area.x() + std::min(area.width() - width, 0.0) : area.x();
    cairo_save(cr);
    // The clip is widened by the caret's width so a caret at the area's very end is still drawn.
    cairo_rectangle(cr, area.x(), area.y(), area.width() + kCaretWidth, area.height());
    cairo_clip(cr);
    // The layout rect is never narrower than the measured text; the clip, not the rect, hides what
    // overflows.
    if (!text.empty()) ctx.text.draw(cr, text, style, {x, area.y(), std::max(width, area.width()) + 1, area.height()});
    if (field.isFirstResponder()) {
        const double caretHeight = std::ceil(style.fontSize * 1.2);
        // With a placeholder shown, the caret sits before it rather than after it.
        const double caretX = placeholder ? area.x() : x + width;
        setSourceColor(cr, kCaretColor);
        cairo_rectangle(cr, caretX, area.midY() - caretHeight * 0.5, kCaretWidth, caretHeight);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    // Painted after the restore, outside the text clip, so the button is not cut off.
    if (clear) paintClearButton(cr, field.clearButtonRect());
}

}  // namespace render
