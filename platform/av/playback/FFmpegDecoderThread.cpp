/*
 * Runs a decoder's thread: prepare, then run, then the finished callback. run feeds each queued
 * packet to the codec and hands every decoded frame to deliver. When the serial changes, it
 * flushes the codec before calling serialChanged, so frames from before a seek never reach
 * deliver.
 */
#include "platform/av/playback/FFmpegDecoderThread.h"

#include "platform/av/playback/FFmpegPacketQueue.h"

namespace av {

FFmpegDecoderThread::FFmpegDecoderThread(ffmpeg::CodecPtr codec, FFmpegPacketQueue& packets)
    : codec_(std::move(codec)), packets_(packets), frame_(av_frame_alloc()) {}

FFmpegDecoderThread::~FFmpegDecoderThread() {
    join();
    av_frame_free(&frame_);
}

void FFmpegDecoderThread::join() {
    if (thread_.joinable()) thread_.join();
}

void FFmpegDecoderThread::start(std::function<void()> finished) {
    thread_ = std::thread([this, finished = std::move(finished)] {
        if (prepare()) run();
        finished();
    });
}

void FFmpegDecoderThread::run() {
    std::uint64_t serial = 0;
    FFmpegPacketQueue::Item item;
    while (packets_.get(item)) {
        if (item.serial != serial) {
            avcodec_flush_buffers(codec_.get());
            serial = item.serial;
            serialChanged(serial);
        }
        // A corrupt packet is the input's fault; the codec goes on from the next keyframe.
        avcodec_send_packet(codec_.get(), item.packet);
        while (avcodec_receive_frame(codec_.get(), frame_) == 0) {
            deliver(frame_, serial);
            av_frame_unref(frame_);
        }
        // A null packet is the end marker: sending it put the codec into draining, so its
        // remaining frames have already come out in the loop above.
        if (!item.packet) drained(serial);
        av_packet_free(&item.packet);
    }
}

}  // namespace av
