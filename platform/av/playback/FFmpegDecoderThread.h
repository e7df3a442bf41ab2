#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "platform/av/ffmpeg/FFmpegSupport.h"

namespace av {

class FFmpegPacketQueue;

// The thread both decoders run: it takes one stream's packets until the queue is aborted, flushes
// the codec when a seek's new serial comes, and hands each decoded frame to the decoder. A null
// packet drains the codec at the end of the input.
class FFmpegDecoderThread {
public:
    FFmpegDecoderThread(ffmpeg::CodecPtr codec, FFmpegPacketQueue& packets);
    virtual ~FFmpegDecoderThread();
    FFmpegDecoderThread(const FFmpegDecoderThread&) = delete;
    FFmpegDecoderThread& operator=(const FFmpegDecoderThread&) = delete;

    // finished runs on the thread as its last act.
    void start(std::function<void()> finished);

protected:
    // Derived destructors join first: the thread calls their overrides. The packet queue must
    // have been aborted.
    void join();
    AVCodecContext* codec() const { return codec_.get(); }
    FFmpegPacketQueue& packets() { return packets_; }

    // On the thread before the first packet; false ends the thread.
    virtual bool prepare() { return true; }
    virtual void serialChanged(std::uint64_t serial) {}
    virtual void deliver(AVFrame* frame, std::uint64_t serial) = 0;
    // After the codec was drained by the end marker.
    virtual void drained(std::uint64_t serial) {}

private:
    void run();

    ffmpeg::CodecPtr codec_;
    FFmpegPacketQueue& packets_;
    AVFrame* frame_ = nullptr;  // the thread's
    std::thread thread_;
};

}  // namespace av
