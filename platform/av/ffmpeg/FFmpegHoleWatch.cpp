#include "platform/av/ffmpeg/FFmpegHoleWatch.h"

#include <algorithm>

namespace av::ffmpeg {

namespace {

// Sound that starts this much later than where the sound before it ended means data is missing;
// less is the jitter of timestamps rounded to a container's clock.
constexpr ns::Nanos kGapTolerance_ns = ns::millis(150);

}  // namespace

void HoleWatch::watch(const AVFormatContext& format, int videoIndex, int audioIndex) {
    index_ = (format.iformat->flags & AVFMT_TS_DISCONT) ? (audioIndex >= 0 ? audioIndex : videoIndex) : -1;
    next_ns_ = -1;
}

bool HoleWatch::continues(const AVFormatContext& format, const AVPacket& packet) {
    if (index_ < 0 || packet.stream_index != index_) return true;
    const AVStream* stream = format.streams[packet.stream_index];
    const std::int64_t stamp = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
    if (stamp == AV_NOPTS_VALUE) return true;
    const ns::Nanos at = toNanos(stamp, stream->time_base);
    if (next_ns_ >= 0 && at > next_ns_ + kGapTolerance_ns) return false;
    next_ns_ = at + std::max<ns::Nanos>(toNanos(packet.duration, stream->time_base), 0);
    return true;
}

}  // namespace av::ffmpeg
