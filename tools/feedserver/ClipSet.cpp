/*
 * Holds a clip list and two frame sizes, and turns a clip index plus a plain/HD choice into both a
 * file name and generator options. Both methods read the same fields, so a file is made with
 * exactly the settings its name lists.
 */
#include "tools/feedserver/ClipSet.h"

#include <cmath>
#include <cstdio>

namespace feedserver {

ClipSet ClipSet::quick() {
    // Each brace gives seconds, frames per second, keyframe spacing in seconds and tone in Hz, in
    // Clip's field order.
    return ClipSet({{3, 25, 1, 440}, {4, 25, 1, 550}, {5, 25, 1, 660}}, 320, 180, 640, 360);
}

// Lengths, frame rates, keyframe distances and tones differ from clip to clip; together they
// stay within about twenty seconds of generation on two cores.
ClipSet ClipSet::sample() {
    return ClipSet({{20, 30, 1, 440}, {34, 25, 2, 523.25}, {52, 24, 2, 659.25}}, 640, 360, 1280, 720);
}

ClipSet::ClipSet(std::vector<Clip> clips, int width, int height, int hdWidth, int hdHeight)
    : clips_(std::move(clips)), width_(width), height_(height), hdWidth_(hdWidth), hdHeight_(hdHeight) {}

std::string ClipSet::fileName(std::size_t index, bool hd) const {
    // clip() uses at(), so an index past the set throws std::out_of_range here and in options().
    const Clip& c = clip(index);
    char name[128];
    // %g drops trailing zeros and the tone is rounded. For sample clip 1 in HD this gives
    // clip-1-1280x720-34s-25fps-k2-523Hz.mp4.
    std::snprintf(name, sizeof name, "clip-%zu-%dx%d-%ds-%dfps-k%g-%gHz.mp4", index, hd ? hdWidth_ : width_,
                  hd ? hdHeight_ : height_, c.seconds, c.framesPerSecond, c.keyframeSeconds, std::round(c.toneHz));
    return name;
}

mediagen::TestMp4Options ClipSet::options(std::size_t index, bool hd) const {
    const Clip& c = clip(index);
    mediagen::TestMp4Options o;
    o.durationSeconds = c.seconds;
    o.width = hd ? hdWidth_ : width_;
    o.height = hd ? hdHeight_ : height_;
    o.framesPerSecond = c.framesPerSecond;
    o.keyframeSeconds = c.keyframeSeconds;
    o.toneHz = c.toneHz;
    return o;
}

}  // namespace feedserver
