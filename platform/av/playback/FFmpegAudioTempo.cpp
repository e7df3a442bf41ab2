/*
 * Stretches sound through a filter graph: an abuffer source, a chain of atempo filters, and an
 * abuffersink that takes only s16. reset frees any old graph, sets the input stamp back to 0 and
 * builds the chain for the speed. process copies the samples into one reused frame, stamps it in
 * frames, sends it in, and then collects every frame the sink has ready. After a failed reset no
 * graph is left, so process returns false until a reset succeeds.
 */
#include "platform/av/playback/FFmpegAudioTempo.h"

#include <cstring>
#include <string>

#include "platform/av/playback/AudioBuffer.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace av {

namespace {

// One atempo instance takes 0.5 to 2 without the quality of the stretch suffering.
constexpr double kStepMin = 0.5;
constexpr double kStepMax = 2.0;

// Splits the speed into steps within 0.5 to 2 whose product is the speed: 3 gives 2 then 1.5, and
// 0.2 gives 0.5, 0.5, then 0.8.
std::string chainFor(double speed) {
    std::string chain;
    auto add = [&chain](double step) {
        if (!chain.empty()) chain += ',';
        chain += "atempo=" + std::to_string(step);
    };
    while (speed > kStepMax) {
        add(kStepMax);
        speed /= kStepMax;
    }
    while (speed < kStepMin) {
        add(kStepMin);
        speed /= kStepMin;
    }
    add(speed);
    return chain;
}

}  // namespace

FFmpegAudioTempo::FFmpegAudioTempo(int sampleRate) : sampleRate_(sampleRate), frame_(av_frame_alloc()) {}

FFmpegAudioTempo::~FFmpegAudioTempo() {
    free();
    av_frame_free(&frame_);
}

void FFmpegAudioTempo::free() {
    avfilter_graph_free(&graph_);
    source_ = sink_ = nullptr;
    // Speeds are above 0, so a freed stretch never equals the decoder's speed and is rebuilt
    // before use.
    speed_ = 0;
}

bool FFmpegAudioTempo::reset(double speed) {
    free();
    pts_ = 0;
    graph_ = avfilter_graph_alloc();
    if (!graph_ || !frame_ || !(speed > 0)) return false;
    graph_->nb_threads = 1;  // the decoder's thread is enough for this
    const std::string args = "sample_rate=" + std::to_string(sampleRate_) + ":sample_fmt=s16:channel_layout=stereo:time_base=1/" +
                             std::to_string(sampleRate_);
    // With only s16 at the sink, what comes out has the input's layout, which process copies
    // straight from data[0].
    static constexpr AVSampleFormat kFormats[] = {AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_NONE};
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    bool built = outputs && inputs &&
                 avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in", args.c_str(), nullptr, graph_) >= 0 &&
                 avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_) >= 0 &&
                 av_opt_set_int_list(sink_, "sample_fmts", kFormats, AV_SAMPLE_FMT_NONE, AV_OPT_SEARCH_CHILDREN) >= 0;
    if (built) {
        // Labels the graph's open ends so the parsed chain runs from the source's output into the
        // sink's input.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        built = avfilter_graph_parse_ptr(graph_, chainFor(speed).c_str(), &inputs, &outputs, nullptr) >= 0 &&
                avfilter_graph_config(graph_, nullptr) >= 0;
    }
    // Freed on both paths; after the parse they hold whatever ends it left unlinked.
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!built) {
        free();
        return false;
    }
    speed_ = speed;
    return true;
}

bool FFmpegAudioTempo::process(const std::vector<std::int16_t>& in, std::vector<std::int16_t>* out) {
    if (!graph_) return false;
    const int frames = static_cast<int>(in.size() / AudioBuffer::kChannels);
    if (frames <= 0) return true;
    // frame_ is empty here, because the last add or unref released it, so every call sets its
    // fields again and gets a fresh buffer.
    frame_->nb_samples = frames;
    frame_->format = AV_SAMPLE_FMT_S16;
    frame_->sample_rate = sampleRate_;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (av_channel_layout_copy(&frame_->ch_layout, &stereo) < 0 || av_frame_get_buffer(frame_, 0) < 0) return false;
    std::memcpy(frame_->data[0], in.data(), in.size() * sizeof(std::int16_t));
    // Stamps count frames, matching the 1/sampleRate time base the source was given.
    frame_->pts = pts_;
    pts_ += frames;
    if (av_buffersrc_add_frame(source_, frame_) < 0) {
        av_frame_unref(frame_);
        return false;
    }
    // Takes every frame ready now, which can be none while the filter holds sound back.
    while (av_buffersink_get_frame(sink_, frame_) >= 0) {
        const auto* samples = reinterpret_cast<const std::int16_t*>(frame_->data[0]);
        out->insert(out->end(), samples, samples + static_cast<std::size_t>(frame_->nb_samples) * AudioBuffer::kChannels);
        av_frame_unref(frame_);
    }
    return true;
}

}  // namespace av
