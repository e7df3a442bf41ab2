#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"

namespace av {

class AudioBuffer;
class AudioSink;

// The process's sound output, as the phone has one audio session: one mix of the buffers added
// to it, played on the system's device. The first engine with sound asks for it on its decoder
// thread (never the main thread); every engine playing at once shares it. The output's own thread
// does every open and close of the device (the sound library keeps state per calling thread,
// which that thread gives back when it ends): it opens the device first to know there is one,
// and since a device wakes many times a second even for silence, closes it once no buffer has
// been running for a moment and opens it again when one runs: a paused player costs nothing.
class AudioOutput {
public:
    // Adds the buffer to the mix for as long as it lives.
    class Source {
    public:
        Source(std::shared_ptr<AudioOutput> output, std::shared_ptr<AudioBuffer> buffer);
        ~Source();
        Source(const Source&) = delete;
        Source& operator=(const Source&) = delete;

    private:
        std::shared_ptr<AudioOutput> output_;
        std::shared_ptr<AudioBuffer> buffer_;
    };

    // Every device plays this rate: the sound system converts to whatever the hardware takes.
    static constexpr int kSampleRate = 48000;

    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // The output of the process, made when none is held; nothing when no device opens.
    static std::shared_ptr<AudioOutput> shared();
    // Whether the device is open now (it closes while nothing plays).
    bool isDeviceOpen() const;
    // The frames the device (or what stands in for it) has taken from the mix since the process
    // started: the pace that moves every running player's time, counted by the device itself.
    static std::uint64_t framesPlayed();

private:
    AudioOutput() = default;
    // Starts the output's thread and waits for its first open of the device; whether it opened.
    bool start();
    void add(std::shared_ptr<AudioBuffer> buffer);
    void remove(const std::shared_ptr<AudioBuffer>& buffer);
    void runningChanged();
    bool anyRunningLocked() const;
    // The output's thread: keeps the device open exactly while it is needed.
    void keep();
    // Device thread: the sum of every buffer's sound, clipped.
    void mix(std::int16_t* out, int frames);
    void mixLocked(std::int16_t* out, int frames);
    std::unique_ptr<AudioSink> openDevice();

    mutable std::mutex mutex_;  // guards all below (device, keeper and engine threads)
    std::condition_variable changed_;
    std::vector<std::shared_ptr<AudioBuffer>> buffers_;
    std::vector<std::int16_t> scratch_;
    std::unique_ptr<AudioSink> sink_;  // replaced by the keeper with the lock released
    bool firstOpenDone_ = false;
    bool deviceLost_ = false;          // the device would not open (again): the keeper paces the mix
    bool stopping_ = false;
    std::thread keeper_;
    static std::atomic<std::uint64_t> framesPlayed_;
};

}  // namespace av
