#include "platform/render/TextPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

namespace render {

namespace {

// One family for Latin and CJK alike, so a mixed title keeps one look and one baseline.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei, Noto Sans CJK SC, sans-serif";

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

PangoAlignment pangoAlign(TextAlign a) {
    switch (a) {
        case TextAlign::Center: return PANGO_ALIGN_CENTER;
        case TextAlign::Right: return PANGO_ALIGN_RIGHT;
        case TextAlign::Left: break;
    }
    return PANGO_ALIGN_LEFT;
}

}  // namespace

TextPainter::TextPainter() {
    context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Metrics unhinted and positions unrounded: the same text takes the same points at scale 1
    // and 2, and a font shrunk to fit a width really fits it.
    pango_context_set_round_glyph_positions(context_, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
}

TextPainter::~TextPainter() {
    if (context_) g_object_unref(context_);
}

PangoLayout* TextPainter::layoutFor(cairo_t* cr, const std::string& text, const TextStyle& style, double fontSize) {
    if (cr) pango_cairo_update_context(cr, context_);
    PangoLayout* layout = pango_layout_new(context_);
    PangoFontDescription* font = pango_font_description_from_string(kFontFamily);
    pango_font_description_set_absolute_size(font, std::max(fontSize, 1.0) * PANGO_SCALE);
    pango_font_description_set_weight(font, style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_alignment(layout, pangoAlign(style.align));
    return layout;
}

ui::Size TextPainter::measure(const std::string& text, const TextStyle& style) {
    LayoutPtr layout(layoutFor(nullptr, text, style, style.fontSize));
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

ui::Size TextPainter::measure(const std::string& text, const TextStyle& style, double width) {
    LayoutPtr layout(layoutFor(nullptr, text, style, style.fontSize));
    if (width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

double TextPainter::lineWidth(cairo_t* cr, const std::string& text, const TextStyle& style, double fontSize) {
    LayoutPtr layout(layoutFor(cr, text, style, fontSize));
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

double TextPainter::fittedFontSize(cairo_t* cr, const std::string& text, const TextStyle& style, double width) {
    if (!style.shrinkToFit || width <= 0) return style.fontSize;
    const double smallest = style.fontSize * std::clamp(style.minimumScale, 0.0, 1.0);
    double size = style.fontSize;
    // Widths do not scale exactly with the size (kerning, the device's transform), so measure
    // again at the shrunk size and shrink on until the line really fits.
    for (int step = 0; step < 4 && size > smallest; ++step) {
        const double w = lineWidth(cr, text, style, size);
        if (w <= width || w <= 0) break;
        size = std::max(size * (width / w) * 0.999, smallest);
    }
    return size;
}

void TextPainter::draw(cairo_t* cr, const std::string& text, const TextStyle& style, const ui::Rect& box) {
    if (text.empty() || box.width() <= 0 || box.height() <= 0 || style.color.alpha <= 0) return;
    const double fontSize = fittedFontSize(cr, text, style, box.width());
    LayoutPtr layout(layoutFor(cr, text, style, fontSize));
    pango_layout_set_width(layout.get(), static_cast<int>(box.width() * PANGO_SCALE));
    if (style.numberOfLines == 1) {
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
    } else {
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
        // Pango takes a negative height as a number of lines, a positive one as units.
        const int lines = style.numberOfLines > 0 ? -style.numberOfLines : static_cast<int>(box.height() * PANGO_SCALE);
        pango_layout_set_height(layout.get(), lines);
        pango_layout_set_ellipsize(layout.get(), PANGO_ELLIPSIZE_END);
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    const double textHeight = static_cast<double>(logical.height) / PANGO_SCALE;

    cairo_save(cr);
    cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
    cairo_clip(cr);
    cairo_move_to(cr, box.x(), box.y() + (box.height() - textHeight) * 0.5);
    cairo_set_source_rgba(cr, style.color.red, style.color.green, style.color.blue, style.color.alpha);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

}  // namespace render
