/*
 * Re-encodes one output picture track as H.264. Each clip gets a fresh multithreaded decoder,
 * while one encoder serves every clip and is flushed once by finish. A decoded picture is held
 * until the next one shows when it stops. It is then clipped to the cut, turned upright, fitted to
 * the output size and encoded. Each picture's display span is recorded by its encoder time and put
 * back on the packet that carries it.
 */
#include "platform/av/export/FFmpegVideoTranscoder.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>

#include "platform/av/export/FFmpegExportOutput.h"

namespace av::ffmpeg {

namespace {

// Prefers libx264 by name, falling back to whatever encoder FFmpeg registers for H.264.
const AVCodec* h264Encoder() {
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    return avcodec_find_encoder(AV_CODEC_ID_H264);
}

}  // namespace

CodecPtr openThreadedDecoder(const AVStream& stream) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!codec) return nullptr;
    CodecPtr c(avcodec_alloc_context3(codec));
    if (!c || avcodec_parameters_to_context(c.get(), stream.codecpar) < 0) return nullptr;
    c->pkt_timebase = stream.time_base;
    c->thread_count = 0;
    if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
    return c;
}

std::unique_ptr<VideoTranscoder> VideoTranscoder::make(ExportOutput& output, AVStream* out, const AVStream& first,
                                                       const ExportPreset& preset, std::string* error) {
    std::unique_ptr<VideoTranscoder> track(new VideoTranscoder(output, out));
    const AVCodec* codec = h264Encoder();
    if (!codec || !(track->encoder_ = CodecPtr(avcodec_alloc_context3(codec)))) {
        exportFailure(error, "No H.264 encoder is available.");
        return nullptr;
    }
    const int turn = displayTurnDegrees(first);
    const bool quarter = turn == 90 || turn == 270;
    // A quarter turn swaps the sides: a 1920x1080 stream tagged 90 degrees is 1080x1920 on screen,
    // and that is the size the preset fits.
    const PictureSize shown{quarter ? first.codecpar->height : first.codecpar->width,
                            quarter ? first.codecpar->width : first.codecpar->height};
    const PictureSize size = fittedPictureSize(shown, preset);
    AVCodecContext* c = track->encoder_.get();
    c->width = size.width;
    c->height = size.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->sample_aspect_ratio = AVRational{1, 1};
    // A time base of 1/N with N at least 1000 is kept, so source times carry over without
    // rounding; any other base, such as 1001/30000, becomes 1/90000.
    c->time_base = first.time_base.num == 1 && first.time_base.den >= 1000 ? first.time_base : AVRational{1, 90000};
    if (first.avg_frame_rate.num > 0 && first.avg_frame_rate.den > 0) c->framerate = first.avg_frame_rate;
    c->thread_count = 0;
    if (output.context()->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", preset.encoderSpeed, 0);
    av_opt_set_int(c->priv_data, "crf", preset.quality, 0);
    int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0 || avcodec_parameters_from_context(out->codecpar, c) < 0) {
        exportFailure(error, "The H.264 encoder cannot start: " + errorText(rc));
        return nullptr;
    }
    out->time_base = c->time_base;
    if (c->framerate.num > 0) out->avg_frame_rate = c->framerate;
    track->converter_ = std::make_unique<PictureConverter>(size.width, size.height, turn);
    return track;
}

bool VideoTranscoder::beginClip(const Source& source, const AVStream& stream, const ClipCut& cut, std::string* error) {
    decoder_ = openThreadedDecoder(stream);
    if (!decoder_) return exportFailure(error, "The source's pictures cannot be decoded.");
    source_ = &source;
    inBase_ = stream.time_base;
    cut_ = cut;
    if (stream.avg_frame_rate.num > 0 && stream.avg_frame_rate.den > 0) {
        // One frame's length in nanoseconds, used for the last picture when it carries no
        // duration: 30000/1001 fps gives 33366667 ns. A stream without a rate keeps the previous
        // value.
        frameLength_ns_ = av_rescale_q(1, av_inv_q(stream.avg_frame_rate), kNanosBase);
    }
    heldAt_ns_.reset();
    return true;
}

bool VideoTranscoder::push(AVPacket& packet, std::string* error) {
    return decodeInto(*decoder_, *decoded_, &packet, "pictures", error, [&](AVFrame& frame) { return take(frame, error); });
}

bool VideoTranscoder::take(AVFrame& frame, std::string* error) {
    const std::int64_t ts = frame.best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) return true;
    const ns::Nanos at = assetNanos(*source_, ts, inBase_);
    // The held picture shows until this one.
    if (heldAt_ns_ && !emitHeld(at, error)) return false;
    av_frame_unref(held_.get());
    // The frame's buffers move into held_ without a copy, leaving frame empty for decodeInto's
    // unref.
    av_frame_move_ref(held_.get(), &frame);
    heldAt_ns_ = at;
    return true;
}

bool VideoTranscoder::emitHeld(ns::Nanos end_ns, std::string* error) {
    // Clamped to the cut: with a cut from 10 s to 20 s, a picture held at 9.98 s and followed by
    // one at 10.02 s is encoded from 10 s to 10.02 s. A picture wholly outside the cut is skipped.
    const ns::Nanos start = std::max(*heldAt_ns_, cut_.sourceStart_ns);
    const ns::Nanos end = std::min(end_ns, cut_.sourceEnd_ns);
    if (end <= start) return true;
    const AVFrame* picture = converter_->convert(*held_);
    if (!picture) return exportFailure(error, "The pictures cannot be converted.");
    FramePtr frame(av_frame_clone(picture));
    if (!frame) return exportFailure(error, "out of memory");
    const AVRational tb = encoder_->time_base;
    // Source time becomes output time first: a cut starting at 10 s and placed at 2 s maps 10 s to
    // 2 s, which is then rescaled to the encoder's base.
    frame->pts = av_rescale_q(cut_.toOutput(start), kNanosBase, tb);
    // Clears the decoder's frame type so the encoder chooses its own keyframes.
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    // The span is at least one tick and is keyed by pts, which the encoder's packet for this
    // picture carries.
    lengths_[frame->pts] = std::max<std::int64_t>(1, av_rescale_q(cut_.toOutput(end), kNanosBase, tb) - frame->pts);
    return encode(frame.get(), error);
}

bool VideoTranscoder::endClip(std::string* error) {
    // A null packet drains the decoder so the pictures it still holds reach take.
    if (!decodeInto(*decoder_, *decoded_, nullptr, "pictures", error, [&](AVFrame& frame) { return take(frame, error); })) {
        return false;
    }
    if (heldAt_ns_) {
        const std::int64_t length = held_->pkt_duration;
        // The last picture has no successor to end it, so its own duration decides, or one frame
        // length when it has none.
        const ns::Nanos shown = length > 0 ? toNanos(length, inBase_) : frameLength_ns_;
        if (!emitHeld(*heldAt_ns_ + shown, error)) return false;
    }
    heldAt_ns_.reset();
    decoder_.reset();
    return true;
}

bool VideoTranscoder::finish(std::string* error) { return encode(nullptr, error); }

bool VideoTranscoder::encode(const AVFrame* frame, std::string* error) {
    // Durations are restored in encoder time, before encodeInto rescales the packet.
    return encodeInto(output_, *encoder_, *out_, frame, "pictures", error, [this](AVPacket& packet) {
        if (const auto length = lengths_.find(packet.pts); length != lengths_.end()) {
            packet.duration = length->second;
            lengths_.erase(length);
        }
    });
}

}  // namespace av::ffmpeg
