#include "platform/render/TextPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace render {

namespace {

// One family for Latin and CJK alike, so a mixed title keeps one look and one baseline.
constexpr const char* kFontFamily = "WenQuanYi Micro Hei, Noto Sans CJK SC, sans-serif";

struct LayoutDeleter {
    void operator()(PangoLayout* l) const { g_object_unref(l); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// No glyph of a text is narrower than a hair space, a tenth of its font size, but those that
// have no width at all and show nothing. So this many characters fill a line of the width, and
// more of a text cannot show there.
constexpr double kNarrowestAdvance = 0.1;

std::size_t charactersFilling(double width, double fontSize, std::size_t lines) {
    const double n = (std::ceil(width / (kNarrowestAdvance * std::max(fontSize, 1.0))) + 1) * static_cast<double>(lines);
    return n < static_cast<double>(std::numeric_limits<std::size_t>::max() / 2) ? static_cast<std::size_t>(n)
                                                                               : std::numeric_limits<std::size_t>::max() / 2;
}

double smallestFontSize(const TextStyle& style) {
    return style.shrinkToFit ? style.fontSize * std::clamp(style.minimumScale, 0.0, 1.0) : style.fontSize;
}

// No line is lower than its font size; one more line covers a part-line at the bottom. A
// limit on lines counts per paragraph, so it is the box that bounds what shows.
std::size_t linesIn(const TextStyle& style, double height, double fontSize) {
    if (style.numberOfLines == 1) return 1;
    const double fit = std::ceil(height / std::max(fontSize, 1.0)) + 1;
    return fit < 1e9 ? static_cast<std::size_t>(fit) : std::size_t{1000000000};
}

// The text up to its n-th character (code point), or all of it when it is shorter. The part
// left out lies past what shows, so the layout still ends it with an ellipsis.
std::string_view firstCharacters(std::string_view text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && count++ == n) return text.substr(0, i);
    }
    return text;
}

ui::Size sizeOf(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE, static_cast<double>(logical.height) / PANGO_SCALE};
}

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

PangoLayout* TextPainter::layoutFor(cairo_t* cr, std::string_view text, const TextStyle& style, double fontSize) {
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
    return sizeOf(layout.get());
}

ui::Size TextPainter::measureLine(const std::string& text, const TextStyle& style, double maxWidth) {
    const std::string_view shown = firstCharacters(text, charactersFilling(maxWidth, style.fontSize, 1));
    LayoutPtr layout(layoutFor(nullptr, shown, style, style.fontSize));
    return sizeOf(layout.get());
}

ui::Size TextPainter::measure(const std::string& text, const TextStyle& style, double width) {
    LayoutPtr layout(layoutFor(nullptr, text, style, style.fontSize));
    if (width > 0) {
        pango_layout_set_width(layout.get(), static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
    }
    return sizeOf(layout.get());
}

double TextPainter::lineWidth(cairo_t* cr, std::string_view text, const TextStyle& style, double fontSize) {
    LayoutPtr layout(layoutFor(cr, text, style, fontSize));
    return sizeOf(layout.get()).width;
}

double TextPainter::fittedFontSize(cairo_t* cr, std::string_view text, const TextStyle& style, double width) {
    if (!style.shrinkToFit || width <= 0) return style.fontSize;
    const double smallest = smallestFontSize(style);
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
    // Cut for the smallest size the text may take: that shows the most characters.
    const double smallest = smallestFontSize(style);
    const std::string_view shown =
        firstCharacters(text, charactersFilling(box.width(), smallest, linesIn(style, box.height(), smallest)));
    const double fontSize = fittedFontSize(cr, shown, style, box.width());
    LayoutPtr layout(layoutFor(cr, shown, style, fontSize));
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
    // Centred when it fits; text taller than its box starts at the top and runs out at the bottom.
    cairo_move_to(cr, box.x(), box.y() + std::max(box.height() - textHeight, 0.0) * 0.5);
    cairo_set_source_rgba(cr, style.color.red, style.color.green, style.color.blue, style.color.alpha);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
}

}  // namespace render
