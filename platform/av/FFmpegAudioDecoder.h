#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/av/FFmpegDecoderThread.h"

struct SwrContext;

namespace av {

class AudioBuffer;
class AudioOutput;

// Turns one audio stream's packets into sound on a thread of its own. The thread first takes the
// process's sound output (opening the device if none is open), so neither the main thread nor the
// first picture waits for the device; without one, the stream's packets are dropped from then on
// and nothing plays. Sound is resampled to the output's 16-bit stereo into a buffer the device
// pulls from. After a seek, sound before the target is dropped. Times are on the item's timeline.
class FFmpegAudioDecoder : public FFmpegDecoderThread {
public:
    struct Stream {
        ffmpeg::CodecPtr codec;
        AVRational timeBase{1, 1};
        ns::Nanos start_ns = 0;
    };
    using Target = std::function<ns::Nanos(std::uint64_t serial)>;
    // The buffer the device plays from, once there is a device; called on the decoder's thread.
    using Started = std::function<void(std::shared_ptr<AudioBuffer> buffer)>;

    FFmpegAudioDecoder(Stream stream, FFmpegPacketQueue& packets, Target target, Started started);
    ~FFmpegAudioDecoder() override;  // joins; the buffer must have been aborted too

private:
    struct Output;

    bool prepare() override;
    void serialChanged(std::uint64_t serial) override;
    void deliver(AVFrame* frame, std::uint64_t serial) override;

    const AVRational timeBase_;
    const ns::Nanos start_ns_;
    Target target_;
    Started started_;
    std::unique_ptr<Output> output_;   // decoder thread
    SwrContext* resampler_ = nullptr;  // decoder thread
};

}  // namespace av
