#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace av {

// An audio output device that pulls 16-bit interleaved stereo sound from a callback on its own
// thread. The device's pace is what the engine's playback clock follows while sound plays.
class AudioSink {
public:
    using Pull = std::function<void(std::int16_t* out, int frames)>;

    virtual ~AudioSink() = default;
    virtual int sampleRate() const = 0;

    // The system's output device, pulling from the callback until the sink goes; nothing when
    // there is no device (no sound system, a headless test run).
    static std::unique_ptr<AudioSink> openDefault(Pull pull);
    // A thread that opened or closed devices calls this as it ends: the sound library keeps some
    // state for each thread that calls it.
    static void releaseThreadState();
};

}  // namespace av
