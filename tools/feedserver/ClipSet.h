#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/mediagen/TestMp4.h"

namespace feedserver {

// The clips the feed's entries cycle through, each in a plain and an HD size. A clip's file name
// carries everything it was made from, so a directory that caches the clips of another set (or
// of an earlier version of this one) never serves them in place of these.
class ClipSet {
public:
    struct Clip {
        int seconds;
        int framesPerSecond;
        double keyframeSeconds;
        double toneHz;
    };

    // Short and small, quick to make: what the tests play (3 to 5 s, 320x180 and 640x360).
    static ClipSet quick();
    // For a person to try the player: 20 to 60 s with sound, 640x360 and 1280x720.
    static ClipSet sample();

    ClipSet(std::vector<Clip> clips, int width, int height, int hdWidth, int hdHeight);

    std::size_t size() const { return clips_.size(); }
    const Clip& clip(std::size_t index) const { return clips_.at(index); }
    // The file of a clip in one of its sizes, relative to the media directory.
    std::string fileName(std::size_t index, bool hd) const;
    // What the clip generator is asked for to make that file.
    mediagen::TestMp4Options options(std::size_t index, bool hd) const;

private:
    std::vector<Clip> clips_;
    int width_, height_, hdWidth_, hdHeight_;
};

}  // namespace feedserver
