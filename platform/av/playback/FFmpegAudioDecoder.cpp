/*
 * Decodes one audio stream into the process's shared sound output. prepare gets the output, sets
 * up a resampler to 16-bit stereo at the output rate, makes the buffer, reports it through
 * started_ and adds it to the mix. deliver resamples each frame, drops sound before the seek
 * target and passes the rest to play. play pushes it unchanged at speed 1 and through the tempo
 * stretch otherwise. serialChanged empties the resampler and the stretch so that no sound from
 * before a seek comes out after it.
 */
#include "platform/av/playback/FFmpegAudioDecoder.h"

#include <algorithm>
#include <cmath>

#include "platform/av/playback/AudioBuffer.h"
#include "platform/av/playback/AudioOutput.h"
#include "platform/av/playback/FFmpegAudioTempo.h"
#include "platform/av/playback/FFmpegPacketQueue.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace av {

namespace {

// Sound decoded ahead of the device: enough to ride out a busy moment, little enough that a
// seek or a pause leaves nothing stale to hear.
constexpr ns::Nanos kBuffered_ns = ns::millis(500);
constexpr int kRate = AudioOutput::kSampleRate;
// Sound that starts this far from where the stretched sound before it ended starts the stretch over.
constexpr ns::Nanos kTempoJump_ns = ns::millis(20);

// Truncating integer division at the output rate: 48000 frames give one second and 480 frames give
// 10 ms.
ns::Nanos framesToNanos(std::int64_t frames) { return frames * ns::kNanosPerSecond / kRate; }

}  // namespace

struct FFmpegAudioDecoder::Output {
    std::shared_ptr<AudioBuffer> buffer;
    std::unique_ptr<AudioOutput::Source> source;
};

FFmpegAudioDecoder::FFmpegAudioDecoder(Stream stream, FFmpegPacketQueue& packets, Target target, Started started)
    : FFmpegDecoderThread(std::move(stream.codec), packets), timeBase_(stream.timeBase), start_ns_(stream.start_ns),
      target_(std::move(target)), started_(std::move(started)) {}

// Joins first because the thread's deliver and play use the stretch, the buffer and the resampler;
// dropping output_ also destroys the Source, which takes the buffer out of the mix.
FFmpegAudioDecoder::~FFmpegAudioDecoder() {
    join();
    tempo_.reset();
    output_.reset();
    swr_free(&resampler_);
}

bool FFmpegAudioDecoder::prepare() {
    auto device = AudioOutput::shared();
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (!device ||
        swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, kRate, &codec()->ch_layout, codec()->sample_fmt,
                            codec()->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        // Returning false ends the thread before run, so nothing else would take these packets.
        packets().discard();
        return false;
    }
    output_ = std::make_unique<Output>();
    output_->buffer = std::make_shared<AudioBuffer>(kRate, kBuffered_ns);
    if (started_) started_(output_->buffer);
    output_->source = std::make_unique<AudioOutput::Source>(std::move(device), output_->buffer);
    return true;
}

void FFmpegAudioDecoder::serialChanged(std::uint64_t) {
    // Sound the resampler and the stretch still hold belongs before the seek.
    swr_convert(resampler_, nullptr, 0, nullptr, 0);
    tempo_.reset();
}

void FFmpegAudioDecoder::deliver(AVFrame* frame, std::uint64_t serial) {
    const ns::Nanos stamp = ffmpeg::toNanos(frame->best_effort_timestamp, timeBase_);
    if (stamp < 0) return;
    // Sizes for the most that this input plus what the resampler holds back can give; the vector
    // is trimmed to converted below.
    const int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
    if (capacity <= 0) return;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(capacity) * AudioBuffer::kChannels);
    std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
    const int converted = swr_convert(resampler_, out, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                                      frame->nb_samples);
    if (converted <= 0) return;
    samples.resize(static_cast<std::size_t>(converted) * AudioBuffer::kChannels);
    // Sound before a seek's target would only be skipped by the device: it never waits here.
    ns::Nanos at = stamp - start_ns_;
    const ns::Nanos target = target_(serial);
    if (at + framesToNanos(converted) <= target) return;
    // For example, with a target of 1 s and a frame of 960 frames at 0.99 s, skip is 0.01 s ×
    // 48000 = 480 frames, so 480 frames are left, starting at 1.0 s.
    if (at < target) {
        const auto skip = std::min<std::size_t>(static_cast<std::size_t>((target - at) * kRate / ns::kNanosPerSecond),
                                                static_cast<std::size_t>(converted));
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(skip * AudioBuffer::kChannels));
        at += framesToNanos(static_cast<std::int64_t>(skip));
    }
    if (!samples.empty()) play(std::move(samples), at, serial);
}

void FFmpegAudioDecoder::play(std::vector<std::int16_t> samples, ns::Nanos at_ns, std::uint64_t serial) {
    // Read on every call, so a speed change applies from the next frame on, and a return to 1
    // drops the stretch.
    const double speed = output_->buffer->speed();
    if (speed == 1) {
        tempo_.reset();
        output_->buffer->push(std::move(samples), at_ns, serial);
        return;
    }
    const auto frames = static_cast<std::int64_t>(samples.size() / AudioBuffer::kChannels);
    // The stretch goes on only at the same speed and only when this sound starts within 20 ms of
    // where the last input ended; a seek, a gap or a new speed rebuilds it and restarts the output
    // count.
    const bool continues = tempo_ && tempo_->speed() == speed && std::abs(at_ns - tempoNextIn_ns_) <= kTempoJump_ns;
    if (!continues) {
        if (!tempo_) tempo_ = std::make_unique<FFmpegAudioTempo>(kRate);
        // When the filter will not build, this sound is dropped and tempo_ is cleared, so the next
        // call tries again.
        if (!tempo_->reset(speed)) {
            tempo_.reset();
            return;
        }
        tempoStart_ns_ = at_ns;
        tempoFramesOut_ = 0;
    }
    tempoNextIn_ns_ = at_ns + framesToNanos(frames);
    std::vector<std::int16_t> stretched;
    // The filter holds sound back, so early calls can give nothing; such calls push nothing but
    // have already moved tempoNextIn_ns_ on.
    if (!tempo_->process(samples, &stretched) || stretched.empty()) return;
    // Each frame that comes out stands for the speed's worth of the media's frames.
    const auto pts = tempoStart_ns_ + static_cast<ns::Nanos>(static_cast<double>(framesToNanos(tempoFramesOut_)) * speed);
    // Counted after the stamp, so each chunk starts where the last one ended: at speed 2 from 10
    // s, after 48000 frames out the next chunk is stamped 10 s + 1 s × 2 = 12 s.
    tempoFramesOut_ += static_cast<std::int64_t>(stretched.size() / AudioBuffer::kChannels);
    output_->buffer->push(std::move(stretched), pts, serial, speed);
}

}  // namespace av
