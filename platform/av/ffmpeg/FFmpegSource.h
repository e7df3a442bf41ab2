#pragma once

// One opened and probed media source and the flag that interrupts it. Only FFmpeg files include
// this header.

#include <atomic>
#include <memory>
#include <string>

#include "platform/av/ffmpeg/FFmpegSupport.h"

namespace av::ffmpeg {

struct Source {
    // Set to interrupt the open and every later read; shared, so whoever reads the source can
    // hand it to the one who may cancel.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    FormatPtr format;
    // Where the asset's time zero lies on the container's clock: a stream that starts its
    // clock late (MPEG-TS) is moved back to zero.
    ns::Nanos origin_ns = 0;
};

// Opens and probes the address (as openInput does); null with *error filled on failure. The
// flag, when given, interrupts it from the start.
std::shared_ptr<Source> openSource(const ns::URL& url, std::string* error,
                                   std::shared_ptr<std::atomic<bool>> stop = nullptr);

// A stream's time in nanoseconds of asset time, and back.
ns::Nanos assetNanos(const Source& source, std::int64_t ts, AVRational tb);
std::int64_t streamTime(const Source& source, ns::Nanos asset_ns, AVRational tb);

}  // namespace av::ffmpeg
