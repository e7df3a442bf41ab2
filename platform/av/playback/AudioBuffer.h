#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/foundation/Clock.h"

namespace av {

// Decoded sound (16-bit stereo at one rate) between the audio decoder and the output device,
// and the playback clock that the device drives: while running, every frame the device takes
// moves the position on, whether real samples or silence filled it. Samples behind the position
// are skipped and silence stands in for samples not yet due, so sound follows the clock. At a
// speed other than 1 the decoder stretches the sound to it: each frame of a stretched chunk then
// stands for its tempo's worth of media time, and silence for the speed's.
class AudioBuffer {
public:
    static constexpr int kChannels = 2;

    AudioBuffer(int sampleRate, ns::Nanos capacity_ns) : sampleRate_(sampleRate), capacity_ns_(capacity_ns) {}

    int sampleRate() const { return sampleRate_; }

    // Decoder thread: waits while the buffer is full; false when the samples were dropped. The
    // tempo is the media time each frame stands for, in frames (1: played as recorded).
    bool push(std::vector<std::int16_t> interleaved, ns::Nanos pts_ns, std::uint64_t serial, double tempo = 1);
    // Device thread: fills frames * kChannels samples.
    void pull(std::int16_t* out, int frames);

    // A seek drops what is buffered; samples of older serials are refused from then on.
    void setSerial(std::uint64_t serial);
    // The clock goes on from this position, counting afresh.
    void restartAt(ns::Nanos position_ns);
    // The speed playback runs at (above 0); the decoder stretches what it decodes from now on to it.
    void setSpeed(double speed);
    double speed() const;
    void setRunning(bool running);
    bool isRunning() const;
    // Called (outside the buffer's lock) whenever the running state changes; the output that
    // plays the buffer opens its device only while some buffer runs.
    void setRunningHook(std::function<void()> hook);
    ns::Nanos position_ns() const;
    void abort();

private:
    struct Chunk {
        std::vector<std::int16_t> samples;
        ns::Nanos pts_ns;
        double tempo = 1;
        std::size_t offsetFrames = 0;
    };

    ns::Nanos buffered_ns() const;
    ns::Nanos framesToNanos(std::int64_t frames) const { return frames * ns::kNanosPerSecond / sampleRate_; }
    // Media time that many frames stand for at a tempo, and back.
    ns::Nanos mediaNanos(std::int64_t frames, double tempo) const;
    std::int64_t framesFor(ns::Nanos media_ns, double tempo) const;

    const int sampleRate_;
    const ns::Nanos capacity_ns_;
    mutable std::mutex mutex_;  // guards all below (device, decoder and main threads)
    std::condition_variable room_;
    std::deque<Chunk> chunks_;
    std::uint64_t serial_ = 0;
    ns::Nanos base_ns_ = 0;    // the position when the played time was last reset
    ns::Nanos played_ns_ = 0;  // media time the device's frames stood for while running since then
    double speed_ = 1;
    bool running_ = false;
    bool aborted_ = false;
    std::function<void()> runningHook_;
};

}  // namespace av
