#include "platform/av/FFmpegPipeline.h"

#include <algorithm>

#include "platform/av/AudioBuffer.h"

#include "platform/av/FFmpegSupport.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace av {

namespace {

constexpr std::size_t kMaxQueuedPackets = 96;
constexpr ns::Nanos kLoadedReportStep_ns = ns::millis(500);

using ffmpeg::toNanos;

}  // namespace

// The FFmpeg objects. The format context belongs to the demuxer thread; each codec context (and
// its converter) to its decoder thread once that thread runs.
struct FFmpegPipeline::Context {
    ffmpeg::FormatPtr format;
    int videoIndex = -1;
    int audioIndex = -1;
    ffmpeg::CodecPtr video;
    ffmpeg::CodecPtr audio;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;

    ~Context() {
        sws_freeContext(scaler);
        swr_free(&resampler);
    }
};

FFmpegPipeline::FFmpegPipeline(const ns::URL& url, Callbacks callbacks, std::shared_ptr<FrameQueue> frames)
    : url_(url), callbacks_(std::move(callbacks)), frames_(std::move(frames)),
      ctx_(std::make_unique<Context>()) {}

FFmpegPipeline::~FFmpegPipeline() {
    abort();
    if (demuxer_.joinable()) demuxer_.join();
    if (videoDecoder_.joinable()) videoDecoder_.join();
    if (audioDecoder_.joinable()) audioDecoder_.join();
}

void FFmpegPipeline::start(std::shared_ptr<AudioBuffer> audio) {
    audio_ = std::move(audio);
    demuxer_ = std::thread([this] { demuxLoop(); });
}

void FFmpegPipeline::seek(ns::Nanos target_ns, std::uint64_t serial) {
    {
        std::lock_guard lock(mutex_);
        seekTarget_ns_ = target_ns;
        seekSerial_ = serial;
    }
    wake_.notify_all();
}

void FFmpegPipeline::abort() {
    if (aborted_.exchange(true)) return;
    {
        // Taken so a demuxer between its check and its wait cannot miss the wake-up.
        std::lock_guard lock(mutex_);
    }
    wake_.notify_all();
    videoPackets_.abort();
    audioPackets_.abort();
    frames_->abort();
    if (audio_) audio_->abort();
}

void FFmpegPipeline::demuxLoop() {
    if (!open()) return;
    if (ctx_->video) videoDecoder_ = std::thread([this] { videoLoop(); });
    if (ctx_->audio) audioDecoder_ = std::thread([this] { audioLoop(); });
    readLoop();
}

bool FFmpegPipeline::open() {
    auto fail = [this](const std::string& why) {
        if (!aborted_ && callbacks_.failed) callbacks_.failed(why);
        return false;
    };
    std::string error;
    ctx_->format = ffmpeg::openInput(url_, &error, &aborted_);
    if (!ctx_->format) return fail(error);
    ctx_->videoIndex = av_find_best_stream(ctx_->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ctx_->audioIndex = av_find_best_stream(ctx_->format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (ctx_->videoIndex >= 0) ctx_->video = ffmpeg::openDecoder(ctx_->format->streams[ctx_->videoIndex]);
    if (audio_ && ctx_->audioIndex >= 0) ctx_->audio = ffmpeg::openDecoder(ctx_->format->streams[ctx_->audioIndex]);
    if (!ctx_->video && !ctx_->audio && !(ctx_->audioIndex >= 0 && !audio_)) {
        return fail("no playable stream in the media");
    }
    if (ctx_->audio) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&ctx_->resampler, &stereo, AV_SAMPLE_FMT_S16, audio_->sampleRate(),
                                &ctx_->audio->ch_layout, ctx_->audio->sample_fmt, ctx_->audio->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(ctx_->resampler) < 0) {
            ctx_->audio.reset();
        }
    }
    const std::int64_t d = ctx_->format->duration;
    const ns::Nanos duration_ns = d == AV_NOPTS_VALUE || d <= 0 ? -1 : toNanos(d, AVRational{1, AV_TIME_BASE});
    if (!aborted_ && callbacks_.opened) callbacks_.opened(duration_ns, ctx_->audio != nullptr);
    return true;
}

bool FFmpegPipeline::waitForRoom() {
    std::unique_lock lock(mutex_);
    while (!aborted_ && !seekTarget_ns_) {
        const bool videoFull = ctx_->video && videoPackets_.size() >= kMaxQueuedPackets;
        const bool audioFull = ctx_->audio && audioPackets_.size() >= kMaxQueuedPackets;
        if (!videoFull && !audioFull) return true;
        // Decoders take packets without telling this thread; look again shortly.
        wake_.wait_for(lock, std::chrono::milliseconds(5));
    }
    return !aborted_;
}

void FFmpegPipeline::readLoop() {
    AVPacket* packet = av_packet_alloc();
    std::uint64_t serial = 0;
    ns::Nanos rangeStart_ns = 0, loadedEnd_ns = 0, reportedEnd_ns = -1;
    bool atEnd = false;
    auto report = [&](bool force) {
        if (!callbacks_.loaded || aborted_) return;
        if (!force && loadedEnd_ns - reportedEnd_ns < kLoadedReportStep_ns) return;
        reportedEnd_ns = loadedEnd_ns;
        callbacks_.loaded(rangeStart_ns, loadedEnd_ns, atEnd);
    };
    while (!aborted_) {
        {
            std::unique_lock lock(mutex_);
            // At the end of the input only a seek or the end of the engine wakes this thread.
            wake_.wait(lock, [&] { return aborted_ || seekTarget_ns_ || !atEnd; });
            if (aborted_) break;
            if (seekTarget_ns_) {
                const ns::Nanos target = *seekTarget_ns_;
                serial = seekSerial_;
                seekTarget_ns_.reset();
                lock.unlock();
                avformat_seek_file(ctx_->format.get(), -1, INT64_MIN, target / 1000, target / 1000, 0);
                videoPackets_.flush();
                audioPackets_.flush();
                videoSeekTarget_ns_ = static_cast<std::uint64_t>(std::max<ns::Nanos>(target, 0));
                atEnd = false;
                rangeStart_ns = loadedEnd_ns = target;
                reportedEnd_ns = -1;
                if (!ctx_->video && callbacks_.seekLanded) callbacks_.seekLanded(serial, target);
                // Decoders learn of the seek from the serial of the packets that follow.
                continue;
            }
        }
        if (!waitForRoom()) break;
        const int read = av_read_frame(ctx_->format.get(), packet);
        if (read < 0) {
            if (aborted_) break;
            // End of input (or an error that ends it): tell the decoders to drain.
            atEnd = true;
            if (ctx_->video) videoPackets_.put(nullptr, serial);
            if (ctx_->audio) audioPackets_.put(nullptr, serial);
            report(true);
            continue;
        }
        const AVStream* stream = ctx_->format->streams[packet->stream_index];
        const ns::Nanos pts = toNanos(packet->pts, stream->time_base);
        if (pts >= 0) loadedEnd_ns = std::max(loadedEnd_ns, pts + std::max<ns::Nanos>(toNanos(packet->duration, stream->time_base), 0));
        // The decoder gets the packet itself, not a second reference to its data.
        FFmpegPacketQueue* queue = packet->stream_index == ctx_->videoIndex && ctx_->video   ? &videoPackets_
                                   : packet->stream_index == ctx_->audioIndex && ctx_->audio ? &audioPackets_
                                                                                             : nullptr;
        if (queue) {
            AVPacket* owned = av_packet_alloc();
            av_packet_move_ref(owned, packet);
            queue->put(owned, serial);
        } else {
            av_packet_unref(packet);
        }
        report(false);
    }
    av_packet_free(&packet);
}

void FFmpegPipeline::videoLoop() {
    AVCodecContext* codec = ctx_->video.get();
    const AVRational tb = ctx_->format->streams[ctx_->videoIndex]->time_base;
    AVFrame* frame = av_frame_alloc();
    std::uint64_t serial = 0;
    bool landed = true;  // the first pictures after opening need no landing report
    FFmpegPacketQueue::Item item;
    while (videoPackets_.get(item)) {
        if (item.serial != serial) {
            avcodec_flush_buffers(codec);
            serial = item.serial;
            landed = false;
        }
        avcodec_send_packet(codec, item.packet);  // a null packet drains the decoder
        const bool draining = item.packet == nullptr;
        av_packet_free(&item.packet);
        while (!aborted_ && avcodec_receive_frame(codec, frame) == 0) {
            const ns::Nanos pts = toNanos(frame->best_effort_timestamp, tb);
            const auto target = static_cast<ns::Nanos>(videoSeekTarget_ns_.load());
            const ns::Nanos frameLength = frame->pkt_duration > 0 ? toNanos(frame->pkt_duration, tb) : ns::millis(40);
            // Pictures before the seek target only lead up to it; the one covering it shows.
            if (!landed && pts >= 0 && pts + frameLength <= target) {
                av_frame_unref(frame);
                continue;
            }
            auto picture = ffmpeg::toRgba(frame, std::max<ns::Nanos>(pts, 0), &ctx_->scaler);
            av_frame_unref(frame);
            if (!picture) continue;
            if (!landed) {
                landed = true;
                if (callbacks_.seekLanded) callbacks_.seekLanded(serial, std::max(target, picture->pts_ns));
            }
            frames_->push(std::move(picture), serial);
        }
        if (draining && !landed) {
            // A seek past the last picture lands at the end.
            landed = true;
            if (callbacks_.seekLanded) callbacks_.seekLanded(serial, static_cast<ns::Nanos>(videoSeekTarget_ns_.load()));
        }
    }
    av_frame_free(&frame);
}

void FFmpegPipeline::audioLoop() {
    AVCodecContext* codec = ctx_->audio.get();
    const AVRational tb = ctx_->format->streams[ctx_->audioIndex]->time_base;
    AVFrame* frame = av_frame_alloc();
    std::uint64_t serial = 0;
    FFmpegPacketQueue::Item item;
    while (audioPackets_.get(item)) {
        if (item.serial != serial) {
            avcodec_flush_buffers(codec);
            serial = item.serial;
        }
        avcodec_send_packet(codec, item.packet);
        av_packet_free(&item.packet);
        while (!aborted_ && avcodec_receive_frame(codec, frame) == 0) {
            const ns::Nanos pts = toNanos(frame->best_effort_timestamp, tb);
            const int capacity = swr_get_out_samples(ctx_->resampler, frame->nb_samples);
            std::vector<std::int16_t> samples(static_cast<std::size_t>(std::max(capacity, 0)) * AudioBuffer::kChannels);
            std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples.data())};
            const int converted = swr_convert(ctx_->resampler, out, capacity,
                                              const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
            av_frame_unref(frame);
            if (converted <= 0 || pts < 0) continue;
            samples.resize(static_cast<std::size_t>(converted) * AudioBuffer::kChannels);
            audio_->push(std::move(samples), pts, serial);
        }
    }
    av_frame_free(&frame);
}

}  // namespace av
