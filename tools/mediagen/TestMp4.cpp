/*
 * Generates test media with FFmpeg. ClipWriter builds an output context, opens a Track for video
 * and/or audio, writes the header with container-specific muxer options, and encodes synthetic
 * frames in timestamp order. It then flushes each encoder and writes the trailer. Each step
 * answers an error text, with empty meaning success, and the first failure ends the run.
 * writeTestMp4 writes to a ".part" name and renames it only after success. writeReadyPictures
 * muxes already-compressed packets into an MP4 without any encoder.
 */
#include "tools/mediagen/TestMp4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace mediagen {
namespace {

// FFmpeg's free functions take a pointer to the pointer, so each deleter passes the address of its
// own by-value copy.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Null when the build has neither encoder; openVideo reports that as an error.
const AVCodec* videoEncoder() {
    if (const AVCodec* c = avcodec_find_encoder(AV_CODEC_ID_H264)) return c;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// Turns a negative FFmpeg return code into its message, using a buffer of FFmpeg's maximum message
// size.
std::string averror(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// One encoder and the stream it feeds.
struct Track {
    // Allocated by openVideo/openAudio; stays null for a disabled track, which encodeAll never
    // touches.
    CodecContextPtr ctx;
    // Owned by the format context and freed with it.
    AVStream* stream = nullptr;
    // One frame reused for every input; encodeAll makes it writable again before each repaint.
    FramePtr frame;
    std::int64_t nextPts = 0;  // in the encoder's time base
};

// Both MP4 variants use the "mp4" muxer; faststart differs only in muxerOptions.
const char* formatName(Container c) {
    switch (c) {
        case Container::Matroska: return "matroska";
        case Container::MpegTs: return "mpegts";
        case Container::Hls: return "hls";
        case Container::Mp4:
        case Container::Mp4Faststart: break;
    }
    return "mp4";
}

// Even sizes are needed by the 4:2:0 chroma planes. A negative rotation such as -90 passes,
// because the remainder is still 0.
bool validOptions(const TestMp4Options& o) {
    return o.width > 0 && o.height > 0 && o.width % 2 == 0 && o.height % 2 == 0 && o.framesPerSecond > 0 &&
           o.sampleRate > 0 && o.durationSeconds > 0 && o.keyframeSeconds > 0 && o.bFrames >= 0 &&
           o.audioChannels >= 1 && o.audioChannels <= 8 && o.rotationDegrees % 90 == 0 && (o.video || o.audio) &&
           o.hlsSegmentSeconds > 0;
}

// Writes one clip; every step answers an error text or "" so the caller can stop at the first.
class ClipWriter {
public:
    // segmentPattern: where HLS segments go (an FFmpeg "%d" pattern); unused for other containers.
    ClipWriter(const TestMp4Options& o, std::string segmentPattern) : opt_(o), segmentPattern_(std::move(segmentPattern)) {}
    // Formats flagged AVFMT_NOFILE open their own files, so pb is closed only for the others.
    // Freeing the context also frees its streams; it also runs when write stopped part way.
    ~ClipWriter() {
        if (oc_ && oc_->pb && !(oc_->oformat->flags & AVFMT_NOFILE)) avio_closep(&oc_->pb);
        avformat_free_context(oc_);
    }

    // Streams must be opened before the header, because their codec parameters are copied from the
    // opened encoders. The header must be written before any packet.
    std::string write(const std::string& path) {
        if (!validOptions(opt_)) return "invalid options";
        int rc = avformat_alloc_output_context2(&oc_, nullptr, formatName(opt_.container), path.c_str());
        if (rc < 0 || !oc_) return "output: " + averror(rc);
        if (opt_.video) {
            if (auto e = openVideo(); !e.empty()) return e;
        }
        if (opt_.audio) {
            if (auto e = openAudio(); !e.empty()) return e;
        }
        if (!(oc_->oformat->flags & AVFMT_NOFILE) && (rc = avio_open(&oc_->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
            return "open: " + averror(rc);
        // avformat_write_header removes the entries it used from the dictionary; whatever is left
        // is freed here.
        AVDictionary* options = muxerOptions();
        rc = avformat_write_header(oc_, &options);
        av_dict_free(&options);
        if (rc < 0) return "header: " + averror(rc);
        if (auto e = encodeAll(); !e.empty()) return e;
        if ((rc = av_write_trailer(oc_)) < 0) return "trailer: " + averror(rc);
        return {};
    }

private:
    // faststart makes the MP4 muxer move its index to the front at the end. For HLS, list size 0
    // keeps every segment in the playlist.
    AVDictionary* muxerOptions() const {
        AVDictionary* options = nullptr;
        if (opt_.container == Container::Mp4Faststart) av_dict_set(&options, "movflags", "faststart", 0);
        if (opt_.container == Container::Hls) {
            av_dict_set(&options, "hls_time", std::to_string(opt_.hlsSegmentSeconds).c_str(), 0);
            av_dict_set(&options, "hls_list_size", "0", 0);
            av_dict_set(&options, "hls_playlist_type", "vod", 0);
            av_dict_set(&options, "hls_segment_filename", segmentPattern_.c_str(), 0);
        }
        return options;
    }

    // The global-header flag must be set before avcodec_open2 so the encoder puts its setup into
    // extradata, which the parameter copy then carries. The stream time base is only a request;
    // the muxer may replace it in write_header, which is why drain rescales.
    std::string addStream(Track& t, const AVCodec* codec) {
        t.stream = avformat_new_stream(oc_, nullptr);
        if (!t.stream) return "no stream";
        if (oc_->oformat->flags & AVFMT_GLOBALHEADER) t.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int rc = avcodec_open2(t.ctx.get(), codec, nullptr);
        if (rc < 0) return std::string("encoder ") + codec->name + ": " + averror(rc);
        if ((rc = avcodec_parameters_from_context(t.stream->codecpar, t.ctx.get())) < 0)
            return "parameters: " + averror(rc);
        t.stream->time_base = t.ctx->time_base;
        t.frame.reset(av_frame_alloc());
        return t.frame ? std::string() : "no frame";
    }

    std::string openVideo() {
        const AVCodec* codec = videoEncoder();
        if (!codec) return "no video encoder";
        video_.ctx.reset(avcodec_alloc_context3(codec));
        AVCodecContext* c = video_.ctx.get();
        c->width = opt_.width;
        c->height = opt_.height;
        // A variable frame rate counts in half frames: lengths alternate between 1 and 3 of them.
        c->time_base = AVRational{1, opt_.framesPerSecond * (opt_.variableFrameRate ? 2 : 1)};
        c->framerate = AVRational{opt_.framesPerSecond, 1};
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // For example, 25 fps × 1.0 s gives 25. At 0.01 s, 0.25 rounds to 0 and the max lifts it
        // to 1.
        c->gop_size = std::max(1, static_cast<int>(std::lround(opt_.framesPerSecond * opt_.keyframeSeconds)));
        // Equal minimum and GOP size keep keyframes on the fixed interval.
        c->keyint_min = c->gop_size;
        c->max_b_frames = codec->id == AV_CODEC_ID_H264 ? opt_.bFrames : 0;
        // Scales with area from 200 kb/s at 320×180, with a 400 kb/s floor: 320×180 gives 400000,
        // and 1920×1080 gives 200000 × 36 = 7200000.
        c->bit_rate = std::max<std::int64_t>(400000, std::int64_t{200000} * opt_.width * opt_.height / (320 * 180));
        // One thread keeps the output the same from run to run.
        c->thread_count = 1;
        if (codec->id == AV_CODEC_ID_H264) {
            av_opt_set(c->priv_data, "preset", "ultrafast", 0);
            // Keyframes only where asked; its statistics are noise here.
            av_opt_set(c->priv_data, "x264-params", "log=-1:scenecut=0", 0);
        }
        if (auto e = addStream(video_, codec); !e.empty()) return e;
        // Multiples of 360, including 0, write no matrix at all.
        if (opt_.rotationDegrees % 360 != 0) {
            // Written this way, readers (FFmpeg's, the phone's) take it as a clockwise turn by the angle,
            // which is what a phone records for a portrait clip.
            auto* matrix = reinterpret_cast<std::int32_t*>(
                av_stream_new_side_data(video_.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
            if (!matrix) return "no display matrix";
            av_display_rotation_set(matrix, static_cast<double>(opt_.rotationDegrees));
        }
        AVFrame* f = video_.frame.get();
        f->format = c->pix_fmt;
        f->width = c->width;
        f->height = c->height;
        // The frame exists only after addStream, so its buffer is allocated here, with the size
        // and format set just above.
        int rc = av_frame_get_buffer(f, 0);
        return rc < 0 ? "video buffer: " + averror(rc) : std::string();
    }

    // The time base is one sample, so audio pts count samples. 64 kb/s per channel means 6
    // channels get 384000.
    std::string openAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return "no AAC encoder";
        audio_.ctx.reset(avcodec_alloc_context3(codec));
        AVCodecContext* c = audio_.ctx.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = opt_.sampleRate;
        av_channel_layout_default(&c->ch_layout, opt_.audioChannels);
        c->bit_rate = 64000 * opt_.audioChannels;
        c->time_base = AVRational{1, opt_.sampleRate};
        if (auto e = addStream(audio_, codec); !e.empty()) return e;
        AVFrame* f = audio_.frame.get();
        f->format = c->sample_fmt;
        f->sample_rate = c->sample_rate;
        av_channel_layout_copy(&f->ch_layout, &c->ch_layout);
        // After opening, frame_size is the count the encoder needs per frame; 1024 is used only
        // when it reports none.
        f->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
        int rc = av_frame_get_buffer(f, 0);
        return rc < 0 ? "audio buffer: " + averror(rc) : std::string();
    }

    // Colour bars that slide sideways and a bright square that bounces: every frame differs.
    void paintVideo(AVFrame* f, std::int64_t n) {
        const int w = opt_.width, h = opt_.height;
        // The bars move 4 pixels per frame and wrap at the width.
        const int shift = static_cast<int>(n * 4 % w);
        const int box = std::max(2, h / 6);
        const int span = std::max(1, w - box);
        const int period = 2 * span;
        // The box travels 6 pixels per frame across a 2 × span cycle and is mirrored on the way
        // back. At 320×180, box 30, span 290, period 580, frame 50 gives 300, which is reflected
        // to 280.
        int bx = static_cast<int>(n * 6 % period);
        if (bx > span) bx = period - bx;
        const int by = h / 2 - box / 2;
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = f->data[0] + y * f->linesize[0];
            for (int x = 0; x < w; ++x) {
                const bool inBox = x >= bx && x < bx + box && y >= by && y < by + box;
                // Eight luma bars from 16 up by steps of 27 to 205; the box is 235. At w 320 and
                // shift 0, x 0 is 16 and x 319 is bar 7, which is 205.
                row[x] = inBox ? 235 : static_cast<std::uint8_t>(16 + ((x + shift) % w) * 8 / w * 27);
            }
        }
        // Chroma is half size in each direction. 2·x maps back to luma columns so the tint bars
        // line up with the luma bars. The box is not drawn here, so it takes its bar's tint.
        for (int y = 0; y < h / 2; ++y) {
            std::uint8_t* u = f->data[1] + y * f->linesize[1];
            std::uint8_t* v = f->data[2] + y * f->linesize[2];
            for (int x = 0; x < w / 2; ++x) {
                const int bar = ((2 * x + shift) % w) * 8 / w;
                u[x] = static_cast<std::uint8_t>(64 + bar * 16);
                v[x] = static_cast<std::uint8_t>(192 - bar * 16);
            }
        }
    }

    // The same tone on every channel (planar), a little softer on each further one.
    void paintAudio(AVFrame* f, std::int64_t firstSample) {
        for (int ch = 0; ch < f->ch_layout.nb_channels; ++ch) {
            auto* out = reinterpret_cast<float*>(f->extended_data[ch]);
            const double amplitude = 0.3 / (1 + ch);
            for (int i = 0; i < f->nb_samples; ++i) {
                // Time comes from the absolute sample index, so the sine's phase continues across
                // frames. Channel amplitudes are 0.3, 0.15, 0.1 and so on.
                const double t = static_cast<double>(firstSample + i) / opt_.sampleRate;
                out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * opt_.toneHz * t));
            }
        }
    }

    // Where video frame n starts, in the encoder's time base.
    std::int64_t videoPts(std::int64_t n) const { return opt_.variableFrameRate ? n / 2 * 4 + n % 2 * 1 : n; }

    std::string drain(Track& t) {
        for (;;) {
            int rc = avcodec_receive_packet(t.ctx.get(), packet_.get());
            // EAGAIN means the encoder wants more input; EOF means it is fully flushed after a
            // null frame.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
            if (rc < 0) return "encode: " + averror(rc);
            // Without a duration on the last video packet the muxer's edit list cuts that frame.
            if (packet_->duration == 0 && &t == &video_) packet_->duration = 1;
            // Timestamps leave the encoder in its own time base, which may differ from the
            // stream's after write_header.
            av_packet_rescale_ts(packet_.get(), t.ctx->time_base, t.stream->time_base);
            packet_->stream_index = t.stream->index;
            // The interleaving writer takes the packet's data and leaves packet_ blank, so it can
            // be reused on the next turn.
            if ((rc = av_interleaved_write_frame(oc_, packet_.get())) < 0) return "write: " + averror(rc);
        }
    }

    // A null frame starts draining; drain then runs until EOF.
    std::string send(Track& t, AVFrame* frame) {
        int rc = avcodec_send_frame(t.ctx.get(), frame);
        if (rc < 0) return "send: " + averror(rc);
        return drain(t);
    }

    std::string encodeAll() {
        packet_.reset(av_packet_alloc());
        // For example, 3.0 s gives 75 frames at 25 fps and 132300 samples at 44100 Hz. Audio ends
        // on whole frames: with 1024-sample frames that is 130 frames, or 133120 samples.
        const std::int64_t frames = std::llround(opt_.durationSeconds * opt_.framesPerSecond);
        const std::int64_t samples = std::llround(opt_.durationSeconds * opt_.sampleRate);
        std::int64_t frameIndex = 0;
        bool videoDone = !opt_.video, audioDone = !opt_.audio;
        while (!videoDone || !audioDone) {
            // The track that is behind goes next, and ties go to video. When audio is off,
            // audioDone short-circuits before the null audio context is read.
            const bool pickVideo =
                !videoDone && (audioDone || av_compare_ts(video_.nextPts, video_.ctx->time_base,
                                                          audio_.nextPts, audio_.ctx->time_base) <= 0);
            Track& t = pickVideo ? video_ : audio_;
            // The encoder may still hold a reference to the last buffer; this gives the frame its
            // own buffer before painting.
            if (av_frame_make_writable(t.frame.get()) < 0) return "frame not writable";
            if (pickVideo) {
                paintVideo(t.frame.get(), frameIndex);
                // With a variable rate, pts run 0, 1, 4, 5, 8, … in half-frame ticks, so lengths
                // alternate 1 and 3 ticks, averaging one frame.
                t.frame->pts = videoPts(frameIndex++);
                t.nextPts = videoPts(frameIndex);
                videoDone = frameIndex >= frames;
            } else {
                paintAudio(t.frame.get(), t.nextPts);
                t.frame->pts = t.nextPts;
                t.nextPts += t.frame->nb_samples;
                audioDone = t.nextPts >= samples;
            }
            if (auto e = send(t, t.frame.get()); !e.empty()) return e;
        }
        // Flushing sends the remaining packets of both encoders before the trailer.
        if (opt_.video) {
            if (auto e = send(video_, nullptr); !e.empty()) return e;
        }
        return opt_.audio ? send(audio_, nullptr) : std::string();
    }

    TestMp4Options opt_;
    std::string segmentPattern_;
    // Owned; the destructor closes its file and frees it.
    AVFormatContext* oc_ = nullptr;
    Track video_;
    Track audio_;
    // Allocated by encodeAll and shared by both tracks' drains.
    PacketPtr packet_;
};

}  // namespace

// Empty when no video encoder exists.
std::string testMp4VideoCodecName() {
    const AVCodec* c = videoEncoder();
    return c ? avcodec_get_name(c->id) : "";
}

bool writeReadyPictures(const std::filesystem::path& path, const ReadyPictures& clip, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    AVFormatContext* oc = nullptr;
    int rc = avformat_alloc_output_context2(&oc, nullptr, "mp4", path.c_str());
    if (rc < 0 || !oc) return fail("output: " + averror(rc));
    // Runs on every return after allocation, so the file opened below is closed on failures too.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(oc, [](AVFormatContext* c) {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
    });
    AVStream* stream = avformat_new_stream(oc, nullptr);
    if (!stream) return fail("no stream");
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = clip.h264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MJPEG;
    par->width = clip.width;
    par->height = clip.height;
    if (!clip.setup.empty()) {
        // FFmpeg needs zeroed padding after extradata; av_mallocz supplies it.
        par->extradata = static_cast<std::uint8_t*>(av_mallocz(clip.setup.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!par->extradata) return fail("no memory");
        std::copy(clip.setup.begin(), clip.setup.end(), par->extradata);
        par->extradata_size = static_cast<int>(clip.setup.size());
    }
    // One tick per picture: perSecond 10 gives 1/10, and 0 or negative is clamped to 1/1.
    const AVRational rate{1, std::max(clip.perSecond, 1)};
    stream->time_base = rate;
    if ((rc = avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0) return fail("open: " + averror(rc));
    if ((rc = avformat_write_header(oc, nullptr)) < 0) return fail("header: " + averror(rc));
    PacketPtr packet(av_packet_alloc());
    for (std::size_t i = 0; i < clip.pictures.size(); ++i) {
        const std::string& picture = clip.pictures[i];
        if ((rc = av_new_packet(packet.get(), static_cast<int>(picture.size()))) < 0) return fail("packet: " + averror(rc));
        std::copy(picture.begin(), picture.end(), packet->data);
        // The MP4 muxer may set its own time base during the header, so picture i is rescaled from
        // its index in rate.
        packet->pts = packet->dts = av_rescale_q(static_cast<std::int64_t>(i), rate, stream->time_base);
        packet->duration = av_rescale_q(1, rate, stream->time_base);
        // Every packet is flagged as a keyframe.
        packet->flags |= AV_PKT_FLAG_KEY;
        packet->stream_index = stream->index;
        if ((rc = av_write_frame(oc, packet.get())) < 0) return fail("write: " + averror(rc));
        // av_write_frame leaves the data with the caller, so each packet is unreferenced before
        // av_new_packet reallocates it.
        av_packet_unref(packet.get());
    }
    if ((rc = av_write_trailer(oc)) < 0) return fail("trailer: " + averror(rc));
    return true;
}

bool writeTestMp4(const std::filesystem::path& path, const TestMp4Options& options, std::string* error) {
    // For example, "clip.mp4" is written as "clip.mp4.part".
    std::filesystem::path partial = path;
    partial += ".part";
    // Segments are named after the playlist's final name, which the playlist refers to them by.
    const std::string segments = (path.parent_path() / path.stem()).string() + "%d.ts";
    // The temporary ClipWriter is destroyed at the end of this statement, closing the file before
    // the rename.
    std::string failure = ClipWriter(options, segments).write(partial.string());
    std::error_code ec;
    if (failure.empty()) {
        std::filesystem::rename(partial, path, ec);
        if (ec) failure = "rename: " + ec.message();
    }
    if (failure.empty()) return true;
    // Failure removes the partial file and fills *error only if a pointer was given.
    std::filesystem::remove(partial, ec);
    if (error) *error = failure;
    return false;
}

}  // namespace mediagen
