#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/av/FFmpegPacketQueue.h"
#include "platform/av/FrameQueue.h"
#include "platform/foundation/URL.h"

namespace av {

class AudioBuffer;

// The worker side of the FFmpeg engine: a demuxer thread that opens the address (file or
// http(s)), reads packets and carries out seeks, and decoder threads that turn packets into RGBA
// pictures (into the frame queue) and into audio samples (into the audio buffer, when one is
// given). Seeks carry a serial; everything read or decoded under an older serial is dropped.
// Callbacks run on the worker threads.
class FFmpegPipeline {
public:
    struct Callbacks {
        std::function<void(ns::Nanos duration_ns, bool hasAudio)> opened;  // duration -1: indefinite
        std::function<void(std::string error)> failed;
        std::function<void(ns::Nanos start_ns, ns::Nanos end_ns, bool atEnd)> loaded;
        std::function<void(std::uint64_t serial, ns::Nanos landed_ns)> seekLanded;
    };

    FFmpegPipeline(const ns::URL& url, Callbacks callbacks, std::shared_ptr<FrameQueue> frames);
    ~FFmpegPipeline();
    FFmpegPipeline(const FFmpegPipeline&) = delete;
    FFmpegPipeline& operator=(const FFmpegPipeline&) = delete;

    // Starts the demuxer thread. Audio is decoded into the buffer when it is given (set before).
    void start(std::shared_ptr<AudioBuffer> audio);
    void seek(ns::Nanos target_ns, std::uint64_t serial);
    // Stops every thread soon, also one blocked in network input; no callback follows.
    void abort();

private:
    struct Context;

    void demuxLoop();
    bool open();
    void readLoop();
    void performSeek();
    void videoLoop();
    void audioLoop();
    bool waitForRoom();

    const ns::URL url_;
    Callbacks callbacks_;
    std::shared_ptr<FrameQueue> frames_;
    std::shared_ptr<AudioBuffer> audio_;
    std::unique_ptr<Context> ctx_;  // FFmpeg objects: demuxer thread until the decoders start
    FFmpegPacketQueue videoPackets_;
    FFmpegPacketQueue audioPackets_;
    std::atomic<bool> aborted_{false};

    std::mutex mutex_;  // guards the seek request and wakes the demuxer
    std::condition_variable wake_;
    std::optional<ns::Nanos> seekTarget_ns_;
    std::uint64_t seekSerial_ = 0;
    std::atomic<std::uint64_t> videoSeekTarget_ns_{0};  // frames before it are skipped (decoder)

    std::thread demuxer_;
    std::thread videoDecoder_;
    std::thread audioDecoder_;
};

}  // namespace av
