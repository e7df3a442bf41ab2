#include "tools/feedserver/CoverArt.h"

#include <cairo.h>

#include <cmath>
#include <numbers>
#include <string>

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

// Digits drawn as seven segments: no font is needed, so no font library state is touched
// from the server's threads.
constexpr unsigned char kSegments[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

void drawDigit(cairo_t* cr, int digit, double x, double y, double w, double h) {
    const double t = w / 5;  // stroke thickness
    const double half = h / 2;
    const double rects[7][4] = {
        {x, y, w, t},                       // top
        {x + w - t, y, t, half},            // upper right
        {x + w - t, y + half, t, half},     // lower right
        {x, y + h - t, w, t},               // bottom
        {x, y + half, t, half},             // lower left
        {x, y, t, half},                    // upper left
        {x, y + half - t / 2, w, t},        // middle
    };
    for (int s = 0; s < 7; ++s)
        if (kSegments[digit] & (1 << s)) cairo_rectangle(cr, rects[s][0], rects[s][1], rects[s][2], rects[s][3]);
    cairo_fill(cr);
}

void drawNumber(cairo_t* cr, std::size_t number, double cx, double cy, double digitHeight) {
    const std::string digits = std::to_string(number);
    const double w = digitHeight / 2, gap = w / 3;
    const double total = static_cast<double>(digits.size()) * (w + gap) - gap;
    double x = cx - total / 2;
    for (char c : digits) {
        drawDigit(cr, c - '0', x, cy - digitHeight / 2, w, digitHeight);
        x += w + gap;
    }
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
        drawNumber(cr, index + 1, kCoverWidth / 2.0, kCoverHeight / 2.0, 64);
    });
}

std::string CoverArt::houseAd() {
    return drawPng(kHouseAdWidth, kHouseAdHeight, [](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.13, 0.47, 0.85);
        cairo_paint(cr);
        // A play symbol in a white disc, and stripes that suggest a line of text.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_arc(cr, 60, kHouseAdHeight / 2.0, 34, 0, 2 * std::numbers::pi);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.13, 0.47, 0.85);
        cairo_move_to(cr, 50, kHouseAdHeight / 2.0 - 18);
        cairo_line_to(cr, 78, kHouseAdHeight / 2.0);
        cairo_line_to(cr, 50, kHouseAdHeight / 2.0 + 18);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        for (int row = 0; row < 3; ++row) cairo_rectangle(cr, 120, 22 + row * 22, 480 - row * 120, 10);
        cairo_fill(cr);
    });
}

}  // namespace feedserver
