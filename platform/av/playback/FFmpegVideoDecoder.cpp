#include "platform/av/playback/FFmpegVideoDecoder.h"

#include <algorithm>

#include "platform/av/playback/FrameQueue.h"
#include "platform/av/playback/VideoPicturePool.h"

namespace av {

namespace {

// Assumed for a frame that does not say how long it lasts.
constexpr ns::Nanos kDefaultFrameLength_ns = ns::millis(40);

}  // namespace

FFmpegVideoDecoder::FFmpegVideoDecoder(Stream stream, FFmpegPacketQueue& packets, std::shared_ptr<FrameQueue> frames,
                                       Target target, Landed landed)
    : FFmpegDecoderThread(std::move(stream.codec), packets), timeBase_(stream.timeBase), start_ns_(stream.start_ns),
      rotationDegrees_(stream.rotationDegrees), frames_(std::move(frames)), pool_(VideoPicturePool::make()),
      target_(std::move(target)), landed_(std::move(landed)) {}

FFmpegVideoDecoder::~FFmpegVideoDecoder() {
    join();
    sws_freeContext(scaler_);
}

void FFmpegVideoDecoder::serialChanged(std::uint64_t) { landedSerial_ = false; }

void FFmpegVideoDecoder::drained(std::uint64_t serial) {
    // A seek past the last picture lands where it was asked to.
    if (!landedSerial_) land(serial, target_(serial));
}

void FFmpegVideoDecoder::deliver(AVFrame* frame, std::uint64_t serial) {
    const ns::Nanos stamp = ffmpeg::toNanos(frame->best_effort_timestamp, timeBase_);
    const ns::Nanos pts = stamp < 0 ? -1 : stamp - start_ns_;
    if (!landedSerial_) {
        // Frames before the seek target only lead up to it; the one that covers it shows.
        const ns::Nanos length = frame->pkt_duration > 0 ? ffmpeg::toNanos(frame->pkt_duration, timeBase_)
                                                         : kDefaultFrameLength_ns;
        if (pts + length <= target_(serial)) return;
    }
    const auto [width, height] = ffmpeg::shownSize(frame->width, frame->height);
    auto picture = pool_->take(width, height);
    if (!ffmpeg::convertInto(frame, *picture, &scaler_)) return;
    picture->pts_ns = std::max<ns::Nanos>(pts, 0);
    picture->rotationDegrees = rotationDegrees_;
    if (!landedSerial_) land(serial, picture->pts_ns);
    frames_->push(std::move(picture), serial);
}

void FFmpegVideoDecoder::land(std::uint64_t serial, ns::Nanos at_ns) {
    landedSerial_ = true;
    if (landed_) landed_(serial, at_ns);
}

}  // namespace av
