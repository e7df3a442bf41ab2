/*
 * Opens a source through openInput with its stop flag, and records origin_ns, the container's
 * start time in nanoseconds. assetNanos subtracts that origin and streamTime adds it back when
 * converting between a stream's time base and asset time.
 */
#include "platform/av/ffmpeg/FFmpegSource.h"

#include <algorithm>

namespace av::ffmpeg {

namespace {

constexpr AVRational kNanosBase{1, 1'000'000'000};

}  // namespace

std::shared_ptr<Source> openSource(const ns::URL& url, std::string* error, std::shared_ptr<std::atomic<bool>> stop) {
    auto source = std::make_shared<Source>();
    // A caller's flag replaces the default one before openInput sees it, so it can interrupt the
    // open itself.
    if (stop) source->stop = std::move(stop);
    source->format = openInput(url, error, source->stop.get());
    if (!source->format) return nullptr;
    const std::int64_t start = source->format->start_time;
    // A missing start time gives origin 0, and a negative one is clamped to 0; a start_time of
    // 1400000 in AV_TIME_BASE units gives an origin of 1.4 s.
    source->origin_ns = start == AV_NOPTS_VALUE ? 0 : std::max<ns::Nanos>(toNanos(start, AVRational{1, AV_TIME_BASE}), 0);
    return source;
}

ns::Nanos assetNanos(const Source& source, std::int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, kNanosBase) - source.origin_ns;
}

std::int64_t streamTime(const Source& source, ns::Nanos asset_ns, AVRational tb) {
    return av_rescale_q(asset_ns + source.origin_ns, kNanosBase, tb);
}

}  // namespace av::ffmpeg
