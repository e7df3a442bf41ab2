#pragma once

namespace render {

// Loads the fonts of the text machinery on a worker thread: fontconfig's set-up, the font files,
// their fallback lists and the glyphs of a first frame cost more than the rest of a launch, and
// the window can open meanwhile. The text painters of the thread that started the loading take
// the loaded fonts with their first text, waiting for the worker if it has not finished; other
// threads keep fonts of their own. Once per process: later calls do nothing. Glyphs are made
// for a size on the screen, so the scale is the device pixels per point the first frames have.
void startLoadingFonts(double scale = 2);

// For the text painters, before their first text: on the thread that started the loading, the
// loaded fonts become the thread's own (after the worker has finished); elsewhere nothing.
void takeLoadedFonts();

}  // namespace render
