#include "platform/render/TextPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/render/FontLoading.h"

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

// What makes a layout in a box the same as another: the text, the style but its colour, the
// box's size (not its place), and the context's turn and scale, which the font's metrics follow.
std::string layoutKey(cairo_t* cr, std::string_view shown, const TextStyle& style, const ui::Rect& box) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double numbers[] = {style.fontSize, style.minimumScale, box.width(), box.height(), m.xx, m.yx, m.xy, m.yy};
    const int flags[] = {style.bold, static_cast<int>(style.align), style.numberOfLines, style.shrinkToFit};
    std::string key(sizeof numbers + sizeof flags, '\0');
    std::memcpy(key.data(), numbers, sizeof numbers);
    std::memcpy(key.data() + sizeof numbers, flags, sizeof flags);
    key.append(shown);
    return key;
}

}  // namespace

void TextPainter::LayoutRelease::operator()(PangoLayout* layout) const { g_object_unref(layout); }

TextPainter::TextPainter() = default;

PangoContext* TextPainter::context() {
    if (context_) return context_;
    // Made at the first text, not before: the fonts may still be loading while the app launches.
    takeLoadedFonts();
    context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
    // Metrics unhinted and positions unrounded: the same text takes the same points at scale 1
    // and 2, and a font shrunk to fit a width really fits it.
    pango_context_set_round_glyph_positions(context_, FALSE);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
    return context_;
}

TextPainter::~TextPainter() {
    if (context_) g_object_unref(context_);
    if (surfaceOptions_) cairo_font_options_destroy(surfaceOptions_);
}

void TextPainter::updateContext(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const std::array<double, 4> linear{m.xx, m.yx, m.xy, m.yy};
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), options);
    if (surfaceOptions_ && linear == contextMatrix_ && cairo_font_options_equal(options, surfaceOptions_)) {
        cairo_font_options_destroy(options);
        return;
    }
    // Pango counts every update as a change, after which each layout made on the context lays
    // itself out again; so only a real change (another scale or turn, another kind of target) goes to it.
    pango_cairo_update_context(cr, context());
    contextMatrix_ = linear;
    if (surfaceOptions_) cairo_font_options_destroy(surfaceOptions_);
    surfaceOptions_ = options;
}

PangoLayout* TextPainter::layoutFor(cairo_t* cr, std::string_view text, const TextStyle& style, double fontSize) {
    if (cr) updateContext(cr);
    PangoLayout* layout = pango_layout_new(context());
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

PangoLayout* TextPainter::boxLayout(cairo_t* cr, std::string_view shown, const TextStyle& style, const ui::Rect& box) {
    const double fontSize = fittedFontSize(cr, shown, style, box.width());
    PangoLayout* layout = layoutFor(cr, shown, style, fontSize);
    pango_layout_set_width(layout, static_cast<int>(box.width() * PANGO_SCALE));
    if (style.numberOfLines == 1) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // Pango takes a negative height as a number of lines, a positive one as units.
        const int lines = style.numberOfLines > 0 ? -style.numberOfLines : static_cast<int>(box.height() * PANGO_SCALE);
        pango_layout_set_height(layout, lines);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    ++layoutsMade_;
    return layout;
}

void TextPainter::draw(cairo_t* cr, const std::string& text, const TextStyle& style, const ui::Rect& box) {
    if (text.empty() || box.width() <= 0 || box.height() <= 0 || style.color.alpha <= 0) return;
    // The text stays inside its box: a box wholly outside what the clip lets through, as a table's
    // footer below the screen, shows nothing, and is neither laid out nor drawn.
    double clipX0, clipY0, clipX1, clipY1;
    cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
    if (box.maxX() <= clipX0 || box.minX() >= clipX1 || box.maxY() <= clipY0 || box.minY() >= clipY1) return;
    // Cut for the smallest size the text may take: that shows the most characters.
    const double smallest = smallestFontSize(style);
    const std::string_view shown =
        firstCharacters(text, charactersFilling(box.width(), smallest, linesIn(style, box.height(), smallest)));
    updateContext(cr);
    LaidOut& laid = laidOut_[layoutKey(cr, shown, style, box)];
    // Only a text that stays on the screen is worth a picture: drawn in the last frame too.
    const bool steady = laid.layout && laid.lastDrawn + 1 >= frame_;
    if (!laid.layout) laid.layout.reset(boxLayout(cr, shown, style, box));
    laid.lastDrawn = frame_;
    PangoLayout* layout = laid.layout.get();
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    const double textHeight = static_cast<double>(logical.height) / PANGO_SCALE;
    // Centred when it fits; text taller than its box starts at the top and runs out at the bottom.
    const ui::Point origin{box.x(), box.y() + std::max(box.height() - textHeight, 0.0) * 0.5};

    if (steady) {
        if (const auto device = onPixelGrid(cr, box); device && keepPicture(laid, cr, style, box, origin, *device)) {
            paintOnPixelGrid(cr, laid.picture.get(), *device);
            return;
        }
    }
    cairo_save(cr);
    cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
    cairo_clip(cr);
    showLayout(cr, layout, style, origin);
    cairo_restore(cr);
}

void TextPainter::showLayout(cairo_t* cr, PangoLayout* layout, const TextStyle& style, ui::Point origin) {
    cairo_move_to(cr, origin.x, origin.y);
    cairo_set_source_rgba(cr, style.color.red, style.color.green, style.color.blue, style.color.alpha);
    pango_cairo_show_layout(cr, layout);
    ++glyphDraws_;
}

bool TextPainter::keepPicture(LaidOut& laid, cairo_t* cr, const TextStyle& style, const ui::Rect& box, ui::Point origin,
                              const DeviceRect& device) {
    if (laid.picture && laid.pictureWidth == device.width && laid.pictureHeight == device.height &&
        laid.pictureColor == style.color) {
        return true;
    }
    laid.picture.reset();
    if (std::int64_t{device.width} * device.height > kMaximumPicturePixels) return false;
    SurfacePtr picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, device.width, device.height));
    if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS) return false;
    ContextPtr pictureContext(cairo_create(picture.get()));
    // The box's corner at the picture's origin, at the context's scale: the same glyphs as on
    // the device, so the layout stays valid for both.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_matrix_t atBox;
    cairo_matrix_init(&atBox, m.xx, 0, 0, m.yy, -m.xx * box.x(), -m.yy * box.y());
    cairo_set_matrix(pictureContext.get(), &atBox);
    updateContext(pictureContext.get());
    showLayout(pictureContext.get(), laid.layout.get(), style, origin);
    pictureContext.reset();
    cairo_surface_flush(picture.get());
    laid.picture = std::move(picture);
    laid.pictureColor = style.color;
    laid.pictureWidth = device.width;
    laid.pictureHeight = device.height;
    return true;
}

void TextPainter::beginFrame() {
    ++frame_;
    std::erase_if(laidOut_, [this](const auto& kv) { return frame_ - kv.second.lastDrawn > kFramesKept; });
}

}  // namespace render
