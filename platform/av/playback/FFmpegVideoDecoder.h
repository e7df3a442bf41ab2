#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/av/playback/FFmpegDecoderThread.h"

namespace av {

class FrameQueue;
class VideoPicturePool;

// Turns one video stream's packets into pictures on a thread of its own. Each frame is converted
// once, into a pooled picture in the renderer's format, and queued for the main thread. After a
// seek (packets of a new serial) frames before the target are dropped unconverted, and the first
// picture that covers the target reports the landing. Times are on the item's timeline (the
// stream's start at 0).
class FFmpegVideoDecoder : public FFmpegDecoderThread {
public:
    struct Stream {
        ffmpeg::CodecPtr codec;
        AVRational timeBase{1, 1};
        ns::Nanos start_ns = 0;  // the item's time 0 on the stream's clock
        int rotationDegrees = 0;
    };
    // Seek target of a serial, on the item's timeline.
    using Target = std::function<ns::Nanos(std::uint64_t serial)>;
    using Landed = std::function<void(std::uint64_t serial, ns::Nanos landed_ns)>;

    FFmpegVideoDecoder(Stream stream, FFmpegPacketQueue& packets, std::shared_ptr<FrameQueue> frames, Target target,
                       Landed landed);
    ~FFmpegVideoDecoder() override;  // joins; the frame queue must have been aborted too

private:
    void serialChanged(std::uint64_t serial) override;
    void deliver(AVFrame* frame, std::uint64_t serial) override;
    void drained(std::uint64_t serial) override;
    void land(std::uint64_t serial, ns::Nanos at_ns);

    const AVRational timeBase_;
    const ns::Nanos start_ns_;
    const int rotationDegrees_;
    std::shared_ptr<FrameQueue> frames_;
    std::shared_ptr<VideoPicturePool> pool_;
    Target target_;
    Landed landed_;
    SwsContext* scaler_ = nullptr;  // decoder thread
    bool landedSerial_ = true;      // decoder thread: the current serial has shown its picture
};

}  // namespace av
