/*
 * Writes one sound track of an export. make opens an AAC encoder with planar float samples and a
 * sample queue. For each clip, beginClip opens a decoder and push decodes packets. take trims each
 * decoded frame to the clip's source range, resample converts the kept samples into the queue, and
 * drainQueue encodes whole frames with times counted in samples. endClip flushes the decoder and
 * the resampler. finish encodes the short remainder and flushes the encoder. Calls go make, then
 * beginClip, push and endClip for each clip, then finish once.
 */
#include "platform/av/export/FFmpegAudioTranscoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/av/export/FFmpegExportOutput.h"
#include "platform/av/export/FFmpegVideoTranscoder.h"

namespace av::ffmpeg {

namespace {

// The wanted rate is kept when the encoder lists no rates or lists this one; otherwise 48000 is
// chosen without checking the list.
int supportedRate(const AVCodec& codec, int wanted) {
    if (!codec.supported_samplerates) return wanted;
    for (const int* r = codec.supported_samplerates; *r; ++r) {
        if (*r == wanted) return wanted;
    }
    return 48000;
}

// The source's channels when the encoder takes that many, else stereo.
AVChannelLayout supportedLayout(const AVCodec& codec, int channels) {
    // If the encoder lists layouts but none has the source's channel count, the result is stereo.
    // With no list, the default layout for the source's count is used, and a source reporting 0
    // channels gets 1.
    AVChannelLayout layout{};
    if (codec.ch_layouts) {
        for (const AVChannelLayout* l = codec.ch_layouts; l->nb_channels; ++l) {
            if (l->nb_channels == channels) {
                av_channel_layout_copy(&layout, l);
                return layout;
            }
        }
    }
    av_channel_layout_default(&layout, codec.ch_layouts ? 2 : std::max(channels, 1));
    return layout;
}

// The first sample of a frame starting at start_ns, at the rate, that is at or after the time.
int sampleAt(ns::Nanos start_ns, ns::Nanos time_ns, int rate, int count) {
    // Example: a frame starting at 1.0 s, a time of 1.5 s and a rate of 48000 give index 24000.
    // The small subtraction keeps a time landing exactly on a sample from rounding up to the next
    // one. The clamp maps times before the frame to 0 and times after it to count.
    const double index = std::ceil(static_cast<double>(time_ns - start_ns) * rate / 1e9 - 1e-6);
    return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(count)));
}

}  // namespace

std::unique_ptr<AudioTranscoder> AudioTranscoder::make(ExportOutput& output, AVStream* out, const AVStream& first,
                                                       const ExportPreset& preset, std::string* error) {
    std::unique_ptr<AudioTranscoder> track(new AudioTranscoder(output, out));
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    // encoder_ is assigned inside the condition, so it is set only when the allocation succeeds.
    if (!codec || !(track->encoder_ = CodecPtr(avcodec_alloc_context3(codec)))) {
        exportFailure(error, "No AAC encoder is available.");
        return nullptr;
    }
    AVCodecContext* c = track->encoder_.get();
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = supportedRate(*codec, first.codecpar->sample_rate > 0 ? first.codecpar->sample_rate : 48000);
    c->ch_layout = supportedLayout(*codec, first.codecpar->ch_layout.nb_channels);
    // The preset's bits per channel times the channel count: for example 64000 × 2 gives 128000.
    c->bit_rate = static_cast<std::int64_t>(preset.audioBitsPerChannel) * c->ch_layout.nb_channels;
    // One tick per sample, so frame times are sample counts.
    c->time_base = AVRational{1, c->sample_rate};
    // Containers that want codec headers out of band get them in the stream parameters.
    if (output.context()->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int rc = avcodec_open2(c, codec, nullptr);
    if (rc < 0 || avcodec_parameters_from_context(out->codecpar, c) < 0) {
        exportFailure(error, "The AAC encoder cannot start: " + errorText(rc));
        return nullptr;
    }
    out->time_base = c->time_base;
    // The queue starts with room for one encoder frame, at least 1024 samples.
    track->queue_ = av_audio_fifo_alloc(c->sample_fmt, c->ch_layout.nb_channels, std::max(c->frame_size, 1024));
    if (!track->queue_) {
        exportFailure(error, "out of memory");
        return nullptr;
    }
    return track;
}

AudioTranscoder::~AudioTranscoder() {
    if (queue_) av_audio_fifo_free(queue_);
    swr_free(&resampler_);
}

bool AudioTranscoder::beginClip(const Source& source, const AVStream& stream, const ClipCut& cut, std::string* error) {
    decoder_ = openThreadedDecoder(stream);
    if (!decoder_) return exportFailure(error, "The source's sound cannot be decoded.");
    source_ = &source;
    inBase_ = stream.time_base;
    cut_ = cut;
    swr_free(&resampler_);
    // This is set only once, from the first clip's output start, for example 0.5 s at 44100 gives
    // 22050. Later clips continue from there, so the samples are laid end to end.
    if (nextSample_ < 0) nextSample_ = av_rescale_q(cut.outputStart_ns, kNanosBase, encoder_->time_base);
    return true;
}

bool AudioTranscoder::push(AVPacket& packet, std::string* error) {
    return decodeInto(*decoder_, *decoded_, &packet, "sound", error, [&](AVFrame& frame) { return take(frame, error); });
}

bool AudioTranscoder::take(const AVFrame& frame, std::string* error) {
    const std::int64_t ts = frame.best_effort_timestamp;
    // A frame with no time or no rate is dropped and still counts as success.
    if (ts == AV_NOPTS_VALUE || frame.sample_rate <= 0) return true;
    const ns::Nanos at = assetNanos(*source_, ts, inBase_);
    const int from = sampleAt(at, cut_.sourceStart_ns, frame.sample_rate, frame.nb_samples);
    const int to = sampleAt(at, cut_.sourceEnd_ns, frame.sample_rate, frame.nb_samples);
    // When to is at or before from, the frame lies outside the cut and nothing is kept.
    return to <= from || (resample(&frame, from, to, error) && drainQueue(false, error));
}

bool AudioTranscoder::resample(const AVFrame* frame, int from, int to, std::string* error) {
    const AVCodecContext* c = encoder_.get();
    // The resampler is built from the first kept frame of each clip, after beginClip or endClip
    // freed the previous one, so each clip's source format gets its own converter.
    if (frame && !resampler_) {
        // This FFmpeg takes the layouts as writable, though it only reads them.
        if (swr_alloc_set_opts2(&resampler_, const_cast<AVChannelLayout*>(&c->ch_layout), c->sample_fmt, c->sample_rate,
                                const_cast<AVChannelLayout*>(&frame->ch_layout),
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler_) < 0) {
            return exportFailure(error, "The sound cannot be converted.");
        }
    }
    // A tail call in a clip that kept no frame has no resampler, so nothing remains to convert.
    if (!resampler_) return true;
    const int inCount = frame ? to - from : 0;
    // The extra 32 samples give slack beyond the resampler's own estimate.
    const int outCapacity = swr_get_out_samples(resampler_, inCount) + 32;
    std::vector<std::uint8_t*> out(static_cast<std::size_t>(c->ch_layout.nb_channels));
    if (av_samples_alloc(out.data(), nullptr, c->ch_layout.nb_channels, outCapacity, c->sample_fmt, 0) < 0) {
        return exportFailure(error, "out of memory");
    }
    std::vector<const std::uint8_t*> in;
    if (frame) {
        // Pointers are moved past the first from samples: in planar sound each channel's plane
        // moves by from × bytes, and in packed sound the single plane moves by from × channels ×
        // bytes.
        const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
        const int bytes = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
        const int planes = planar ? frame->ch_layout.nb_channels : 1;
        const int step = bytes * (planar ? 1 : frame->ch_layout.nb_channels);
        for (int p = 0; p < planes; ++p) in.push_back(frame->extended_data[p] + static_cast<std::ptrdiff_t>(from) * step);
    }
    // A null input asks the resampler for the samples it still buffers.
    const int made = swr_convert(resampler_, out.data(), outCapacity, frame ? in.data() : nullptr, inCount);
    const bool ok = made >= 0 && av_audio_fifo_write(queue_, reinterpret_cast<void**>(out.data()), made) == made;
    // av_samples_alloc puts all planes in one buffer at out[0], so this frees all of them.
    av_freep(&out[0]);
    return ok || exportFailure(error, "The sound cannot be converted.");
}

bool AudioTranscoder::drainQueue(bool atEnd, std::string* error) {
    const AVCodecContext* c = encoder_.get();
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    // Outside the end, a remainder shorter than a frame stays queued for the next clip's samples.
    while (av_audio_fifo_size(queue_) >= frameSize || (atEnd && av_audio_fifo_size(queue_) > 0)) {
        FramePtr frame(av_frame_alloc());
        if (!frame) return exportFailure(error, "out of memory");
        frame->nb_samples = std::min(frameSize, av_audio_fifo_size(queue_));
        frame->format = c->sample_fmt;
        frame->sample_rate = c->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) return exportFailure(error, "out of memory");
        av_audio_fifo_read(queue_, reinterpret_cast<void**>(frame->data), frame->nb_samples);
        // The time is the running sample count, so frames from different clips follow without
        // gaps.
        frame->pts = nextSample_;
        nextSample_ += frame->nb_samples;
        if (!encode(frame.get(), error)) return false;
    }
    return true;
}

bool AudioTranscoder::endClip(std::string* error) {
    if (!decodeInto(*decoder_, *decoded_, nullptr, "sound", error, [&](AVFrame& frame) { return take(frame, error); })) {
        return false;
    }
    // What the resampler still holds belongs to this clip.
    if (!resample(nullptr, 0, 0, error)) return false;
    // With the resampler freed, the next clip builds a fresh one for its own stream.
    swr_free(&resampler_);
    decoder_.reset();
    return true;
}

// The short last frame is encoded before the null frame flushes the encoder.
bool AudioTranscoder::finish(std::string* error) { return drainQueue(true, error) && encode(nullptr, error); }

bool AudioTranscoder::encode(const AVFrame* frame, std::string* error) {
    return encodeInto(output_, *encoder_, *out_, frame, "sound", error);
}

}  // namespace av::ffmpeg
