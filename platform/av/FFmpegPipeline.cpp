#include "platform/av/FFmpegPipeline.h"

#include <algorithm>
#include <utility>

#include "platform/av/AudioBuffer.h"
#include "platform/av/FFmpegAudioDecoder.h"
#include "platform/av/FFmpegInput.h"
#include "platform/av/FFmpegSupport.h"
#include "platform/av/FFmpegVideoDecoder.h"
#include "platform/av/FrameQueue.h"

namespace av {

namespace {

// What the reader keeps in hand at most, whatever the decoders still want (a very high bitrate).
constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;
constexpr ns::Nanos kLoadedReportStep_ns = ns::millis(250);
// Input that ends this much short of the length the container states was cut off.
constexpr ns::Nanos kTruncationTolerance_ns = ns::millis(500);
// How long retiring waits for the threads before it leaves the joining to a thread of its own.
constexpr auto kRetireWait = std::chrono::milliseconds(50);

using ffmpeg::toNanos;

}  // namespace

// The FFmpeg objects of the demuxer thread. The decoders' codec contexts sit here only until
// the decoders take them.
struct FFmpegPipeline::Context {
    ffmpeg::FormatPtr format;
    int videoIndex = -1;
    int audioIndex = -1;
    ffmpeg::CodecPtr video;
    ffmpeg::CodecPtr audio;
    ns::Nanos start_ns = 0;
    ns::Nanos duration_ns = -1;
};

FFmpegPipeline::FFmpegPipeline(const ns::URL& url, Callbacks callbacks, std::shared_ptr<FrameQueue> frames)
    : url_(url), callbacks_(std::move(callbacks)), frames_(std::move(frames)), ctx_(std::make_unique<Context>()),
      videoPackets_([this] { wakeDemuxer(); }), audioPackets_([this] { wakeDemuxer(); }) {}

FFmpegPipeline::~FFmpegPipeline() {
    abort();
    if (demuxer_.joinable()) demuxer_.join();
    videoDecoder_.reset();
    audioDecoder_.reset();
}

void FFmpegPipeline::start() {
    {
        std::lock_guard lock(mutex_);
        ++runningThreads_;
    }
    demuxer_ = std::thread([this] {
        demuxLoop();
        threadFinished();
    });
}

void FFmpegPipeline::threadFinished() {
    {
        std::lock_guard lock(mutex_);
        --runningThreads_;
    }
    wake_.notify_all();
}

void FFmpegPipeline::wakeDemuxer() {
    {
        // Taken so a demuxer between its look at the queues and its wait cannot miss the news.
        std::lock_guard lock(mutex_);
    }
    wake_.notify_all();
}

bool FFmpegPipeline::waitStopped() {
    std::unique_lock lock(mutex_);
    return wake_.wait_for(lock, kRetireWait, [&] { return runningThreads_ == 0; });
}

void FFmpegPipeline::retire(std::unique_ptr<FFmpegPipeline> pipeline) {
    if (!pipeline) return;
    pipeline->abort();
    if (pipeline->waitStopped()) return;  // the threads are done: joining them takes no time
    std::thread([p = std::move(pipeline)]() mutable { p.reset(); }).detach();
}

void FFmpegPipeline::seek(ns::Nanos target_ns, std::uint64_t serial) {
    std::shared_ptr<AudioBuffer> audio;
    {
        std::lock_guard lock(mutex_);
        seekTarget_ns_ = target_ns;
        seekSerial_ = serial;
        serialTarget_ns_ = target_ns;
        audio = audio_;
    }
    frames_->setSerial(serial);
    if (audio) audio->setSerial(serial);
    wake_.notify_all();
}

void FFmpegPipeline::requestReport() {
    {
        std::lock_guard lock(mutex_);
        reportWanted_ = true;
    }
    wake_.notify_all();
}

void FFmpegPipeline::abort() {
    if (aborted_.exchange(true)) return;
    std::shared_ptr<AudioBuffer> audio;
    {
        std::lock_guard lock(mutex_);
        audio = audio_;
    }
    wake_.notify_all();
    videoPackets_.abort();
    audioPackets_.abort();
    frames_->abort();
    if (audio) audio->abort();
}

ns::Nanos FFmpegPipeline::targetFor(std::uint64_t) {
    // Packets of an older serial are dropped downstream whatever target they are measured by.
    std::lock_guard lock(mutex_);
    return serialTarget_ns_;
}

void FFmpegPipeline::demuxLoop() {
    if (!open()) return;
    startDecoders();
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
    AVFormatContext* format = ctx_->format.get();
    ctx_->videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ctx_->audioIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    std::string refusal;
    if (ctx_->videoIndex >= 0) ctx_->video = ffmpeg::openDecoder(format->streams[ctx_->videoIndex], &refusal);
    if (!refusal.empty()) return fail(refusal);
    if (ctx_->audioIndex >= 0) ctx_->audio = ffmpeg::openDecoder(format->streams[ctx_->audioIndex]);
    if (!ctx_->video && !ctx_->audio) return fail("no playable stream in the media");
    // Streams nobody plays are not even read where the container lets them be skipped.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        const bool played = (index == ctx_->videoIndex && ctx_->video) || (index == ctx_->audioIndex && ctx_->audio);
        if (!played) format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (format->start_time != AV_NOPTS_VALUE && format->start_time > 0) {
        ctx_->start_ns = toNanos(format->start_time, AVRational{1, AV_TIME_BASE});
    }
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        ctx_->duration_ns = toNanos(format->duration, AVRational{1, AV_TIME_BASE});
    }
    Info info;
    info.duration_ns = ctx_->duration_ns;
    if (ctx_->video) {
        const bool turned = ffmpeg::displayRotation(format->streams[ctx_->videoIndex]) % 180 != 0;
        info.presentationWidth = turned ? ctx_->video->height : ctx_->video->width;
        info.presentationHeight = turned ? ctx_->video->width : ctx_->video->height;
    }
    if (!aborted_ && callbacks_.opened) callbacks_.opened(info);
    return true;
}

void FFmpegPipeline::startDecoders() {
    AVFormatContext* format = ctx_->format.get();
    auto target = [this](std::uint64_t serial) { return targetFor(serial); };
    auto finished = [this] { threadFinished(); };
    if (ctx_->video) {
        const AVStream* stream = format->streams[ctx_->videoIndex];
        FFmpegVideoDecoder::Stream s{std::move(ctx_->video), stream->time_base, ctx_->start_ns,
                                     ffmpeg::displayRotation(stream)};
        videoDecoder_ = std::make_unique<FFmpegVideoDecoder>(
            std::move(s), videoPackets_, frames_, target, [this](std::uint64_t serial, ns::Nanos at) {
                if (!aborted_ && callbacks_.seekLanded) callbacks_.seekLanded(serial, at);
            });
    } else {
        videoPackets_.discard();
    }
    if (ctx_->audio) {
        FFmpegAudioDecoder::Stream s{std::move(ctx_->audio), format->streams[ctx_->audioIndex]->time_base, ctx_->start_ns};
        audioDecoder_ = std::make_unique<FFmpegAudioDecoder>(
            std::move(s), audioPackets_, target, [this](std::shared_ptr<AudioBuffer> buffer) { audioStarted(std::move(buffer)); });
    } else {
        audioPackets_.discard();
    }
    {
        std::lock_guard lock(mutex_);
        runningThreads_ += (videoDecoder_ ? 1 : 0) + (audioDecoder_ ? 1 : 0);
    }
    if (videoDecoder_) videoDecoder_->start(finished);
    if (audioDecoder_) audioDecoder_->start(finished);
}

void FFmpegPipeline::audioStarted(std::shared_ptr<AudioBuffer> buffer) {
    {
        std::lock_guard lock(mutex_);
        if (aborted_) {
            buffer->abort();
            return;
        }
        // From now on seeks reach this buffer; until then it takes the newest serial.
        buffer->setSerial(seekSerial_);
        audio_ = buffer;
    }
    if (callbacks_.audioStarted) callbacks_.audioStarted(std::move(buffer));
}

bool FFmpegPipeline::needsMoreLocked() const {
    if (videoPackets_.bytes() + audioPackets_.bytes() >= kMaxQueuedBytes) return false;
    return !videoPackets_.hasEnough() || !audioPackets_.hasEnough();
}

FFmpegPipeline::Work FFmpegPipeline::waitForWork(bool inputDone, bool saidReading, bool& waitedForRoom) {
    std::unique_lock lock(mutex_);
    while (!aborted_ && !seekTarget_ns_) {
        if (std::exchange(reportWanted_, false)) return Work::Report;
        if (!inputDone && needsMoreLocked()) return Work::Read;
        // Before sleeping on full queues the engine hears that the reader is ahead: playback
        // waiting for data may go on (its decoders take nothing while it waits).
        if (!inputDone && saidReading) {
            waitedForRoom = true;
            return Work::Report;
        }
        if (!inputDone) waitedForRoom = true;
        // At the end of the input only a seek or an abort wakes this thread; before it, a
        // decoder taking a packet does too.
        wake_.wait(lock);
    }
    return aborted_ ? Work::Abort : Work::Seek;
}

void FFmpegPipeline::performSeek(ns::Nanos target_ns, std::uint64_t serial) {
    const std::int64_t at = (target_ns + ctx_->start_ns) / 1000;  // AV_TIME_BASE is microseconds
    // The keyframe at or before the target; failing that, any position near it. Where the input
    // cannot seek at all the reader goes on from where it is, and the landing says where that is.
    if (avformat_seek_file(ctx_->format.get(), -1, INT64_MIN, at, at, 0) < 0) {
        avformat_seek_file(ctx_->format.get(), -1, INT64_MIN, at, INT64_MAX, 0);
    }
    videoPackets_.flush();
    audioPackets_.flush();
    if (!videoDecoder_ && !aborted_ && callbacks_.seekLanded) callbacks_.seekLanded(serial, target_ns);
}

FFmpegPipeline::Loaded::Input FFmpegPipeline::endOfInput(int code, ns::Nanos loadedEnd_ns, std::string* error) const {
    const AVIOContext* io = ctx_->format->pb;
    if (io && io->error < 0) code = io->error;
    if (code != AVERROR_EOF) {
        const std::string refusal = ffmpeg::inputRefusal(ctx_->format.get());
        *error = "the media could not be read to its end: " + (refusal.empty() ? ffmpeg::errorText(code) : refusal);
        return Loaded::Input::Failed;
    }
    if (ctx_->duration_ns >= 0 && loadedEnd_ns < ctx_->duration_ns - kTruncationTolerance_ns) {
        *error = "the media ends before its stated end";
        return Loaded::Input::Failed;
    }
    return Loaded::Input::Ended;
}

void FFmpegPipeline::readLoop() {
    AVPacket* packet = av_packet_alloc();
    Loaded loaded;
    ns::Nanos reportedEnd_ns = -1;
    bool inputDone = false;
    bool waitedForRoom = false;
    auto report = [&](Loaded::Input input) {
        loaded.input = input;
        reportedEnd_ns = loaded.end_ns;
        waitedForRoom = false;
        if (!aborted_ && callbacks_.loaded) callbacks_.loaded(loaded);
    };
    while (true) {
        const Work work = waitForWork(inputDone, loaded.input == Loaded::Input::Reading, waitedForRoom);
        if (work == Work::Abort) break;
        if (work == Work::Report) {
            if (!inputDone) loaded.input = waitedForRoom ? Loaded::Input::Satisfied : Loaded::Input::Reading;
            report(loaded.input);
            continue;
        }
        if (work == Work::Seek) {
            ns::Nanos target = 0;
            {
                std::lock_guard lock(mutex_);
                target = *seekTarget_ns_;
                loaded.serial = seekSerial_;
                seekTarget_ns_.reset();
            }
            performSeek(target, loaded.serial);
            loaded.start_ns = loaded.end_ns = target;
            loaded.input = Loaded::Input::Reading;
            loaded.error.clear();
            reportedEnd_ns = -1;
            inputDone = waitedForRoom = false;
            continue;
        }
        const int read = ffmpeg::readPacket(ctx_->format.get(), packet);
        if (aborted_) break;
        if (read < 0) {
            inputDone = true;
            const Loaded::Input end = endOfInput(read, loaded.end_ns, &loaded.error);
            // The decoders drain what they hold and show the last pictures.
            videoPackets_.put(nullptr, loaded.serial);
            audioPackets_.put(nullptr, loaded.serial);
            report(end);
            continue;
        }
        queuePacket(packet, loaded);
        if (loaded.end_ns - reportedEnd_ns >= kLoadedReportStep_ns) {
            report(waitedForRoom ? Loaded::Input::Satisfied : Loaded::Input::Reading);
        }
    }
    av_packet_free(&packet);
}

void FFmpegPipeline::queuePacket(AVPacket* packet, Loaded& loaded) {
    const AVStream* stream = ctx_->format->streams[packet->stream_index];
    const ns::Nanos pts = toNanos(packet->pts, stream->time_base);
    const ns::Nanos length = std::max<ns::Nanos>(toNanos(packet->duration, stream->time_base), 0);
    if (pts >= 0) loaded.end_ns = std::max(loaded.end_ns, pts - ctx_->start_ns + length);
    FFmpegPacketQueue* queue = packet->stream_index == ctx_->videoIndex   ? &videoPackets_
                               : packet->stream_index == ctx_->audioIndex ? &audioPackets_
                                                                          : nullptr;
    if (!queue) {
        av_packet_unref(packet);
        return;
    }
    // The decoder gets the packet itself, not a second reference to its data.
    AVPacket* owned = av_packet_alloc();
    av_packet_move_ref(owned, packet);
    queue->put(owned, loaded.serial, length);
}

}  // namespace av
