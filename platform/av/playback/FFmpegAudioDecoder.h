#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/av/playback/FFmpegDecoderThread.h"

struct SwrContext;

namespace av {

class AudioBuffer;
class AudioOutput;
class FFmpegAudioTempo;

// Turns one audio stream's packets into sound on a thread of its own. The thread first takes the
// process's sound output (opening the device if none is open), so neither the main thread nor the
// first picture waits for the device; without one, the stream's packets are dropped from then on
// and nothing plays. Sound is resampled to the output's 16-bit stereo into a buffer the device
// pulls from, stretched to the playback speed where it is not 1. After a seek, sound before the
// target is dropped. Times are on the item's timeline.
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
    // Hands sound that starts at the time to the buffer, stretched to the buffer's speed.
    void play(std::vector<std::int16_t> samples, ns::Nanos at_ns, std::uint64_t serial);

    const AVRational timeBase_;
    const ns::Nanos start_ns_;
    Target target_;
    Started started_;
    std::unique_ptr<Output> output_;   // decoder thread
    SwrContext* resampler_ = nullptr;  // decoder thread
    // Decoder thread: the stretch in use, the media time its output started at, how much it has
    // let out, and where its input should go on (anything else starts it over).
    std::unique_ptr<FFmpegAudioTempo> tempo_;
    ns::Nanos tempoStart_ns_ = 0;
    std::int64_t tempoFramesOut_ = 0;
    ns::Nanos tempoNextIn_ns_ = -1;
};

}  // namespace av
