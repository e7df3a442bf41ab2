/*
 * Draws the bundle icons with cairo into a w by h box, taking lengths as fractions of min(w, h) so
 * shapes keep their proportions in any box. Helpers build paths (rounded rectangles, a triangle,
 * corner brackets) or paint a translucent dark disc with a white rim, and the public drawings
 * combine them. roundedRect and triangle only add to the path, so the caller sets the source and
 * fills.
 */
#include "tools/imagegen/Icons.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace imagegen::icons {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A translucent dark disc keeps white marks readable on any video frame.
void backdrop(cairo_t* cr, double w, double h, double alpha) {
    const double r = std::min(w, h) * 0.5;
    // The circle uses 0.96 of the half-size so the rim, half of whose width falls outside it,
    // stays in the box: a 100 box gives r 50, circle 48, stroke 3, outer edge 49.5.
    cairo_arc(cr, w * 0.5, h * 0.5, r * 0.96, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, r * 0.06);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
    cairo_stroke(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    // Quarter arcs run clockwise from the top right, cairo draws the straight sides between them,
    // and new_sub_path keeps the shape from joining an earlier one.
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// A right-pointing triangle centred optically (a little right of the box centre).
void triangle(cairo_t* cr, double cx, double cy, double size) {
    cairo_move_to(cr, cx - size * 0.38, cy - size * 0.5);
    // The points span from 0.38 size left to 0.55 size right of cx, which puts the triangle's
    // centroid 0.07 size left of cx.
    cairo_line_to(cr, cx + size * 0.55, cy);
    cairo_line_to(cr, cx - size * 0.38, cy + size * 0.5);
    cairo_close_path(cr);
}

// Four corner brackets; inward == true points their tips to the centre.
void corners(cairo_t* cr, double w, double h, bool inward) {
    const double s = std::min(w, h);
    const double inset = s * 0.2, arm = s * 0.22;
    cairo_set_line_width(cr, s * 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    const double xs[2] = {inset, w - inset};
    const double ys[2] = {inset, h - inset};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            // dx and dy point from each box corner into the box: +1 on the left or top, -1 on the
            // right or bottom.
            const double dx = i == 0 ? 1 : -1, dy = j == 0 ? 1 : -1;
            // The bracket's corner: on the box corner when pointing out, an arm inwards when in.
            const double cx = inward ? xs[i] + dx * arm : xs[i];
            const double cy = inward ? ys[j] + dy * arm : ys[j];
            // For the top left at s 60 (inset 12, arm 13.2): outward, the corner is at 12,12 and
            // the arms reach 25.2; inward, the corner is at 25.2,25.2 and the arms reach back to
            // 12.
            const double sx = inward ? -dx : dx, sy = inward ? -dy : dy;
            cairo_move_to(cr, cx + sx * arm, cy);
            cairo_line_to(cr, cx, cy);
            cairo_line_to(cr, cx, cy + sy * arm);
            cairo_stroke(cr);
        }
    }
}

// A white triangle on the dark disc: the player's play state and the card's play button.
void playMark(cairo_t* cr, double w, double h, double backdropAlpha, double markSize) {
    backdrop(cr, w, h, backdropAlpha);
    triangle(cr, w * 0.5, h * 0.5, std::min(w, h) * markSize);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

}  // namespace

void pause(cairo_t* cr, double w, double h) {
    backdrop(cr, w, h, 0.45);
    const double s = std::min(w, h);
    const double barW = s * 0.12, barH = s * 0.4;
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The bars cover -0.16 to -0.04 and 0.04 to 0.16 of s around w/2, leaving a 0.08 s gap, so the
    // pair is centred.
    roundedRect(cr, w * 0.5 - s * 0.16, (h - barH) * 0.5, barW, barH, barW * 0.3);
    roundedRect(cr, w * 0.5 + s * 0.04, (h - barH) * 0.5, barW, barH, barW * 0.3);
    cairo_fill(cr);
}

void play(cairo_t* cr, double w, double h) { playMark(cr, w, h, 0.45, 0.42); }

void close(cairo_t* cr, double w, double h) {
    backdrop(cr, w, h, 0.5);
    const double s = std::min(w, h), d = s * 0.2;
    cairo_set_line_width(cr, s * 0.09);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, w * 0.5 - d, h * 0.5 - d);
    cairo_line_to(cr, w * 0.5 + d, h * 0.5 + d);
    cairo_move_to(cr, w * 0.5 + d, h * 0.5 - d);
    cairo_line_to(cr, w * 0.5 - d, h * 0.5 + d);
    cairo_stroke(cr);
}

void fullscreen(cairo_t* cr, double w, double h) { corners(cr, w, h, false); }

void nonfullscreen(cairo_t* cr, double w, double h) { corners(cr, w, h, true); }

void dot(cairo_t* cr, double w, double h) {
    const double r = std::min(w, h) * 0.5;
    // The 0.9 r dark disc, set 0.06 r lower, is painted first and shows as a shadow around the 0.8
    // r white dot, widest at the bottom.
    cairo_arc(cr, w * 0.5, h * 0.5 + r * 0.06, r * 0.9, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_fill(cr);
    cairo_arc(cr, w * 0.5, h * 0.5, r * 0.8, 0, 2 * kPi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

void logo(cairo_t* cr, double w, double h) {
    // A film frame with a play mark: the card shows it letterboxed on its grey until a cover loads.
    const double s = std::min(w, h);
    roundedRect(cr, w * 0.5 - s * 0.42, h * 0.5 - s * 0.3, s * 0.84, s * 0.6, s * 0.08);
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.58);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.86, 0.86, 0.86);
    // Ten sprocket holes, five at the top and five at the bottom in 0.165 s steps, form one path
    // that is filled once below.
    for (int i = 0; i < 5; ++i) {
        const double x = w * 0.5 - s * 0.36 + i * s * 0.165;
        roundedRect(cr, x, h * 0.5 - s * 0.26, s * 0.07, s * 0.05, s * 0.015);
        roundedRect(cr, x, h * 0.5 + s * 0.21, s * 0.07, s * 0.05, s * 0.015);
    }
    cairo_fill(cr);
    triangle(cr, w * 0.5, h * 0.5, s * 0.26);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

void playButtonBackground(cairo_t* cr, double w, double h) { playMark(cr, w, h, 0.5, 0.4); }

}  // namespace imagegen::icons
