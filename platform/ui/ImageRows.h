#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace ui {

// Takes an image's rows as a decoder delivers them, top to bottom, 8-bit RGBA with straight
// alpha, and keeps only the image reduced by a whole factor: each k x k block becomes its
// average, colour weighted by alpha so that clear pixels lend no colour. A strip narrower than k
// at the right or bottom edge is dropped. It holds the reduced image and one row of sums, never
// the whole picture.
class ImageRows {
public:
    ImageRows(int width, int height, int factor);

    // One row of width pixels; rows past the height are ignored.
    void add(const std::uint8_t* rgba);
    // The image so far, rows not delivered left clear; reduction is the factor, the source
    // pixels one pixel stands for across.
    DecodedImage finish();

    // The largest whole factor that still leaves an image of width x height, shown whole in a
    // box of fitPixels (aspect-fit), at least the pixels it covers there; at most the narrower
    // side, so a pixel is left each way; 1 when nothing is to fit.
    static int reductionFor(int width, int height, Size fitPixels);

private:
    void emitRow();

    int factor_;
    int row_ = 0;  // source rows taken
    DecodedImage out_;
    std::vector<std::uint64_t> sums_;  // per pixel of the reduced row: alpha-weighted R, G, B, and alpha
};

}  // namespace ui
