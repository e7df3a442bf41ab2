#include "platform/av/playback/FFmpegPipeline.h"

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/av/ffmpeg/FFmpegHoleWatch.h"
#include "platform/av/ffmpeg/FFmpegInput.h"
#include "platform/av/ffmpeg/FFmpegSupport.h"
#include "platform/av/playback/AudioBuffer.h"
#include "platform/av/playback/FFmpegAudioDecoder.h"
#include "platform/av/playback/FFmpegVideoDecoder.h"
#include "platform/av/playback/FrameQueue.h"

namespace av {

namespace {

// What the reader keeps in hand at most, whatever the decoders still want (a very high bitrate).
constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;
constexpr ns::Nanos kLoadedReportStep_ns = ns::millis(250);
// Input that ends this much short of the length the container states was cut off.
constexpr ns::Nanos kTruncationTolerance_ns = ns::millis(500);
// A keyframe stamped this little after a seek's target is the target's own picture.
constexpr ns::Nanos kKeyframeSlack_ns = ns::millis(1);
// Where the demuxer's seek lands after the target's keyframe (an input without an index, a
// playlist that starts at the segment's next keyframe), the reader tries this much earlier, then
// twice as much, until it reads a keyframe at or before the target.
constexpr ns::Nanos kFirstStepBack_ns = ns::seconds(1);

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
    ffmpeg::HoleWatch holes;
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

void FFmpegPipeline::retire(std::unique_ptr<FFmpegPipeline> pipeline) {
    if (!pipeline) return;
    pipeline->abort();
    // Even threads that stop at once leave codecs, picture buffers and the input to free, which
    // takes long enough under load to be felt on the main thread.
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
    ctx_->holes.watch(*format, ctx_->videoIndex, ctx_->audio ? ctx_->audioIndex : -1);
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
                bool reached = true;
                {
                    std::lock_guard lock(mutex_);
                    reached = reachedLocked(serial);
                }
                if (!aborted_ && callbacks_.seekLanded) callbacks_.seekLanded(serial, at, reached);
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

bool FFmpegPipeline::seekDemuxer(ns::Nanos at_ns) {
    const std::int64_t at = (at_ns + ctx_->start_ns) / 1000;  // AV_TIME_BASE is microseconds
    // The keyframe at or before the time; failing that, any position near it.
    return avformat_seek_file(ctx_->format.get(), -1, INT64_MIN, at, at, 0) >= 0 ||
           avformat_seek_file(ctx_->format.get(), -1, INT64_MIN, at, INT64_MAX, 0) >= 0;
}

bool FFmpegPipeline::seekWanted() {
    std::lock_guard lock(mutex_);
    return seekTarget_ns_.has_value();
}

void FFmpegPipeline::performSeek(ns::Nanos target_ns, std::uint64_t serial, Loaded& loaded) {
    const ns::Nanos readTo_ns = loaded.end_ns;
    videoPackets_.flush();
    audioPackets_.flush();
    ctx_->holes.restart();
    loaded.start_ns = loaded.end_ns = target_ns;
    if (!videoDecoder_) {
        // Sound alone starts anywhere: its decoder drops what lies before the target.
        if (!seekDemuxer(target_ns)) {
            goOnFrom(readTo_ns, serial);
            loaded.start_ns = loaded.end_ns = readTo_ns;
            if (!aborted_ && callbacks_.seekLanded) callbacks_.seekLanded(serial, readTo_ns, false);
            return;
        }
        if (!aborted_ && callbacks_.seekLanded) callbacks_.seekLanded(serial, target_ns, true);
        return;
    }
    // Pictures decode only forward from a keyframe. A demuxer with an index lands on the one at
    // or before the target at once; one without (MPEG-TS, a playlist) may land after it, and the
    // reader then starts further back until what it reads first is such a keyframe.
    for (ns::Nanos back = 0;; back = back == 0 ? kFirstStepBack_ns : back * 2) {
        const ns::Nanos from = std::max<ns::Nanos>(target_ns - back, 0);
        const Scan scan = seekDemuxer(from) ? scanToKeyframe(target_ns, loaded) : Scan::Unreadable;
        if (scan == Scan::Unreadable) {
            goOnFrom(readTo_ns, serial);
            loaded.start_ns = loaded.end_ns = readTo_ns;
            return;
        }
        if (scan != Scan::Missed) return;
        if (from == 0) break;
    }
    // A demuxer that finds times by searching the bytes may miss the very first keyframe; the
    // first byte of the input holds it.
    const bool byBytes = !(ctx_->format->iformat->flags & AVFMT_NO_BYTE_SEEK) &&
                         avformat_seek_file(ctx_->format.get(), -1, 0, 0, 0, AVSEEK_FLAG_BYTE) >= 0;
    if (byBytes && scanToKeyframe(target_ns, loaded) != Scan::Missed) return;
    // No keyframe at or before the target anywhere the demuxer goes (a stream that starts with
    // pictures that need earlier ones): decoding starts at the first one there is.
    seekDemuxer(0);
}

void FFmpegPipeline::goOnFrom(ns::Nanos resume_ns, std::uint64_t serial) {
    // Forward from the place the reader had come to takes no going back in the input. Where even
    // that fails, the reader simply reads on.
    const std::int64_t at = (resume_ns + ctx_->start_ns) / 1000;
    avformat_seek_file(ctx_->format.get(), -1, at, at, INT64_MAX, 0);
    std::lock_guard lock(mutex_);
    unreachedSerial_ = serial;
    if (serial == seekSerial_) serialTarget_ns_ = resume_ns;
}

FFmpegPipeline::Scan FFmpegPipeline::scanToKeyframe(ns::Nanos target_ns, Loaded& loaded) {
    AVFormatContext* format = ctx_->format.get();
    // Sound read before the keyframe is kept until the keyframe decides, where it reaches past
    // the target (sound is stored a little ahead of or behind the pictures).
    std::vector<AVPacket*> sound;
    AVPacket* packet = av_packet_alloc();
    Scan scan = Scan::Missed;
    while (true) {
        if (aborted_ || seekWanted()) {
            scan = Scan::Interrupted;
            break;
        }
        const int read = ffmpeg::readPacket(format, packet);
        if (read < 0) {
            // At the end the keyframe lies further back; an error says the input cannot be read here.
            if (read != AVERROR_EOF) scan = Scan::Unreadable;
            break;
        }
        const AVStream* stream = format->streams[packet->stream_index];
        const ns::Nanos pts = toNanos(packet->pts, stream->time_base);
        const ns::Nanos at = pts < 0 ? -1 : pts - ctx_->start_ns;
        if (packet->stream_index == ctx_->audioIndex) {
            const ns::Nanos length = std::max<ns::Nanos>(toNanos(packet->duration, stream->time_base), 0);
            if (at < 0 || at + length > target_ns) {
                sound.push_back(av_packet_alloc());
                av_packet_move_ref(sound.back(), packet);
            }
        } else if (packet->stream_index == ctx_->videoIndex && (packet->flags & AV_PKT_FLAG_KEY)) {
            if (at <= target_ns + kKeyframeSlack_ns) {
                queuePacket(packet, loaded);
                for (AVPacket* p : sound) queuePacket(p, loaded);
                scan = Scan::Found;
            }
            break;
        }
        av_packet_unref(packet);
    }
    for (AVPacket*& p : sound) av_packet_free(&p);
    av_packet_free(&packet);
    return scan;
}

FFmpegPipeline::Loaded::Input FFmpegPipeline::endOfInput(int code, ns::Nanos loadedEnd_ns, std::string* error) const {
    const AVIOContext* io = ctx_->format->pb;
    if (io && io->error < 0) code = io->error;
    // A limit that stopped one of the input's pieces (a playlist loaded again) ends the reading
    // as quietly as the real end would.
    const std::string refusal = ffmpeg::inputRefusal(ctx_->format.get());
    if (code != AVERROR_EOF || !refusal.empty()) {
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
            performSeek(target, loaded.serial, loaded);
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
        if (!ctx_->holes.continues(*ctx_->format, *packet)) {
            av_packet_unref(packet);
            inputDone = true;
            std::ostringstream why;
            why.precision(2);
            why << std::fixed << "the media has a hole: data after " << ns::toSeconds(loaded.end_ns) << " s is missing";
            loaded.error = why.str();
            videoPackets_.put(nullptr, loaded.serial);
            audioPackets_.put(nullptr, loaded.serial);
            report(Loaded::Input::Failed);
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
