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

#include "platform/av/playback/FFmpegPacketQueue.h"
#include "platform/foundation/URL.h"

namespace av {

class AudioBuffer;
class FFmpegAudioDecoder;
class FFmpegVideoDecoder;
class FrameQueue;

// The worker side of the FFmpeg engine: a demuxer thread that opens the address (file or
// http(s)), reads packets while a decoder needs more and carries out seeks, and a decoder thread
// per stream (pictures into the frame queue, sound into a buffer the device plays). Every thread
// sleeps until there is room, data, a seek or an abort. Seeks carry a serial; everything read or
// decoded under an older serial is dropped. Times are on the item's timeline: the stream's start
// (MPEG-TS starts late) is time 0. Callbacks run on the worker threads.
class FFmpegPipeline {
public:
    struct Info {
        ns::Nanos duration_ns = -1;  // -1: indefinite
        int presentationWidth = 0;   // turned as the stream asks; 0 without pictures
        int presentationHeight = 0;
    };
    // How far the input has been read since the serial's seek, and whether more follows.
    struct Loaded {
        enum class Input {
            Reading,    // more to come; the reader has not been ahead of the decoders lately
            Satisfied,  // the decoders had all they could take: the reader is ahead
            Ended,      // the real end of the input
            Failed,     // the input broke off here (error says why)
        };
        std::uint64_t serial = 0;
        ns::Nanos start_ns = 0;
        ns::Nanos end_ns = 0;
        Input input = Input::Reading;
        std::string error;
    };
    struct Callbacks {
        std::function<void(Info)> opened;
        std::function<void(std::string error)> failed;  // the input did not open
        std::function<void(Loaded)> loaded;
        // reached is false when the input could not go to the target and reading went on from
        // where it was: landed_ns is then where playback can go on.
        std::function<void(std::uint64_t serial, ns::Nanos landed_ns, bool reached)> seekLanded;
        // Sound plays through the device from this buffer, whose pace may drive the clock.
        std::function<void(std::shared_ptr<AudioBuffer>)> audioStarted;
    };

    FFmpegPipeline(const ns::URL& url, Callbacks callbacks, std::shared_ptr<FrameQueue> frames);
    ~FFmpegPipeline();  // aborts and joins
    FFmpegPipeline(const FFmpegPipeline&) = delete;
    FFmpegPipeline& operator=(const FFmpegPipeline&) = delete;

    void start();
    void seek(ns::Nanos target_ns, std::uint64_t serial);
    // Asks for a report of how far the input has been read, as soon as the reader is free: the
    // engine's view of it may be a step behind when playback catches up with it.
    void requestReport();
    // Stops every thread soon, also one blocked in network input (through FFmpeg's interrupt
    // callback); no callback follows.
    void abort();
    // Aborts and lets the pipeline go without waiting on the caller's thread: its threads are
    // joined, and everything it holds (decoders, picture buffers, the input) freed, on a thread
    // of their own.
    static void retire(std::unique_ptr<FFmpegPipeline> pipeline);

private:
    struct Context;
    enum class Work { Read, Report, Seek, Abort };
    // What reading from a place found before the first keyframe: one at or before the target, one
    // after it (or the end), an error (the input cannot be read there), or a newer seek or abort.
    enum class Scan { Found, Missed, Unreadable, Interrupted };

    void threadFinished();
    void wakeDemuxer();
    void demuxLoop();
    bool open();
    void startDecoders();
    void audioStarted(std::shared_ptr<AudioBuffer> buffer);
    void readLoop();
    // Sleeps until a decoder needs more (before the input is done), a report is due, a seek comes
    // or the pipeline is aborted; notes whether it slept because the decoders had enough.
    Work waitForWork(bool inputDone, bool saidReading, bool& waitedForRoom);
    bool needsMoreLocked() const;
    // Brings the reader to the keyframe at or before the target (decoding goes forward from
    // there), or, where the input cannot go there, on from where it was.
    void performSeek(ns::Nanos target_ns, std::uint64_t serial, Loaded& loaded);
    // Asks the demuxer for the keyframe at or before the time (item time); false when it cannot.
    bool seekDemuxer(ns::Nanos at_ns);
    // Reads on to the first video keyframe: found when it lies at or before the target, its
    // packet and the sound that reaches past the target then queued.
    Scan scanToKeyframe(ns::Nanos target_ns, Loaded& loaded);
    bool seekWanted();
    // A seek the input cannot do: reading goes on from where it was, with the keyframe at or
    // after that place, and the landing says the target was not reached.
    void goOnFrom(ns::Nanos resume_ns, std::uint64_t serial);
    bool reachedLocked(std::uint64_t serial) const { return serial != unreachedSerial_; }
    void queuePacket(AVPacket* packet, Loaded& loaded);
    // Whether a failed read is the real end of the input or the input broke off.
    Loaded::Input endOfInput(int code, ns::Nanos loadedEnd_ns, std::string* error) const;
    ns::Nanos targetFor(std::uint64_t serial);

    const ns::URL url_;
    Callbacks callbacks_;
    std::shared_ptr<FrameQueue> frames_;
    std::unique_ptr<Context> ctx_;  // FFmpeg objects: the demuxer thread's
    FFmpegPacketQueue videoPackets_;
    FFmpegPacketQueue audioPackets_;
    std::unique_ptr<FFmpegVideoDecoder> videoDecoder_;  // made on the demuxer thread before it reads
    std::unique_ptr<FFmpegAudioDecoder> audioDecoder_;
    std::atomic<bool> aborted_{false};  // also FFmpeg's interrupt flag

    std::mutex mutex_;  // guards all below; wakes the demuxer and the one retiring the pipeline
    std::condition_variable wake_;
    std::optional<ns::Nanos> seekTarget_ns_;  // a seek not yet carried out
    std::uint64_t seekSerial_ = 0;             // the newest serial asked for
    bool reportWanted_ = false;
    ns::Nanos serialTarget_ns_ = 0;            // the newest serial's target
    std::uint64_t unreachedSerial_ = 0;        // a serial whose target the input could not reach
    std::shared_ptr<AudioBuffer> audio_;
    int runningThreads_ = 0;
    std::thread demuxer_;
};

}  // namespace av
