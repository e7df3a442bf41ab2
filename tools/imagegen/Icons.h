#pragma once

typedef struct _cairo cairo_t;

// The drawings behind the bundle images. Each fills a w x h pixel box; strokes and insets are
// proportional so the same drawing serves any size.
namespace imagegen::icons {

void pause(cairo_t* cr, double w, double h);
void play(cairo_t* cr, double w, double h);
void close(cairo_t* cr, double w, double h);
void fullscreen(cairo_t* cr, double w, double h);
void nonfullscreen(cairo_t* cr, double w, double h);
void dot(cairo_t* cr, double w, double h);
void logo(cairo_t* cr, double w, double h);
void playButtonBackground(cairo_t* cr, double w, double h);

}  // namespace imagegen::icons
