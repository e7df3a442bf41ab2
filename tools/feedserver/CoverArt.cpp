#include "tools/feedserver/CoverArt.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace feedserver {
namespace {

cairo_status_t appendPng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws on a fresh surface with the given painter and answers the PNG encoding.
template <typename Paint>
std::string drawPng(int width, int height, Paint paint) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    cairo_destroy(cr);
    std::string png;
    cairo_surface_write_to_png_stream(surface, appendPng, &png);
    cairo_surface_destroy(surface);
    return png;
}

void writeCentred(cairo_t* cr, const char* text, double size, double cx, double cy) {
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    cairo_move_to(cr, cx - ext.width / 2 - ext.x_bearing, cy - ext.height / 2 - ext.y_bearing);
    cairo_show_text(cr, text);
}

}  // namespace

std::string CoverArt::cover(std::size_t index) {
    // Hues spread by the golden angle so neighbouring cards never look alike.
    const double hue = std::fmod(static_cast<double>(index) * 0.618033988749895, 1.0);
    const double r = 0.5 + 0.4 * std::cos(2 * std::numbers::pi * hue);
    const double g = 0.5 + 0.4 * std::cos(2 * std::numbers::pi * (hue - 1.0 / 3));
    const double b = 0.5 + 0.4 * std::cos(2 * std::numbers::pi * (hue - 2.0 / 3));
    return drawPng(kCoverWidth, kCoverHeight, [&](cairo_t* cr) {
        cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, kCoverWidth, kCoverHeight);
        cairo_pattern_add_color_stop_rgb(grad, 0, r, g, b);
        cairo_pattern_add_color_stop_rgb(grad, 1, r * 0.35, g * 0.35, b * 0.35);
        cairo_set_source(cr, grad);
        cairo_paint(cr);
        cairo_pattern_destroy(grad);
        cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
        writeCentred(cr, std::to_string(index + 1).c_str(), 64, kCoverWidth / 2.0, kCoverHeight / 2.0);
    });
}

std::string CoverArt::houseAd() {
    return drawPng(kHouseAdWidth, kHouseAdHeight, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.13, 0.47, 0.85);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        writeCentred(cr, "Clipvora - watch more clips", 36, kHouseAdWidth / 2.0, kHouseAdHeight / 2.0);
    });
}

}  // namespace feedserver
