#pragma once

#include <cstdint>
#include <vector>

#include "platform/foundation/Clock.h"

namespace av {

// One decoded picture, tightly packed RGBA (straight alpha, 4 bytes a pixel), with the media
// time at which it is due.
struct VideoFrame {
    int width = 0;
    int height = 0;
    ns::Nanos pts_ns = 0;
    std::vector<std::uint8_t> rgba;

    int stride() const { return width * 4; }
};

}  // namespace av
