/*
 * Opens a media file with libavformat and fills a MediaProbe from the container and stream
 * headers, then reads every packet of the best video stream through its decoder. probeMedia
 * records duration, start, codecs, size, channels, rotation and each stream's span before
 * decoding, because decodeVideo consumes the file with av_read_frame. If the file cannot be
 * opened, the probe keeps its defaults. A failed stream-info search still goes on, with opened
 * false.
 */
#include "tools/mediagen/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

#include <cmath>
#include <tuple>
#include <utility>

namespace mediagen {
namespace {

// Decodes every packet of the stream, noting keyframes and packets that show before earlier ones.
void decodeVideo(AVFormatContext* fc, int streamIndex, MediaProbe& probe) {
    const AVCodecParameters* par = fc->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    // When no decoder exists or it cannot be set up, no packet is read, so keyframes and
    // decodedVideoFrames stay 0.
    if (!ctx || avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Drains every frame the decoder has ready; it stops when the decoder wants more input, has
    // finished or fails.
    auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) ++probe.decodedVideoFrames;
    };
    std::int64_t latestPts = AV_NOPTS_VALUE;
    while (av_read_frame(fc, pkt) >= 0) {
        if (pkt->stream_index == streamIndex) {
            if (pkt->flags & AV_PKT_FLAG_KEY) ++probe.keyframes;
            if (pkt->pts != AV_NOPTS_VALUE) {
                // latestPts is the highest pts seen so far, so any packet below it marks
                // reordering: pts 0, 3, 1 sets the flag at 1.
                if (latestPts != AV_NOPTS_VALUE && pkt->pts < latestPts) probe.reorderedFrames = true;
                if (latestPts == AV_NOPTS_VALUE || pkt->pts > latestPts) latestPts = pkt->pts;
            }
            if (avcodec_send_packet(ctx, pkt) == 0) receive();
        }
        av_packet_unref(pkt);
    }
    // A null packet puts the decoder into draining mode, so it hands back the frames it still
    // holds for reordering.
    avcodec_send_packet(ctx, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
}

int rotationOf(const AVStream* stream) {
    const auto* matrix = reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return 0;
    // The matrix turns counter-clockwise; report the clockwise turn, as phones tag it.
    const long degrees = std::lround(-av_display_rotation_get(matrix));
    // The double modulo maps negative turns into 0 to 359: -90 gives ((-90 % 360) + 360) % 360 =
    // 270.
    return static_cast<int>(((degrees % 360) + 360) % 360);
}

// A stream's start and length in seconds; 0 for what the container does not say.
std::pair<double, double> spanOf(const AVStream* stream) {
    const double tb = av_q2d(stream->time_base);
    // time_base converts ticks to seconds: a start of 1024 at 1/12800 is 0.08 s.
    return {stream->start_time == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stream->start_time) * tb,
            stream->duration == AV_NOPTS_VALUE ? 0.0 : static_cast<double>(stream->duration) * tb};
}

}  // namespace

MediaProbe probeMedia(const std::filesystem::path& path) {
    MediaProbe probe;
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0) return probe;
    probe.opened = avformat_find_stream_info(fc, nullptr) >= 0;
    // fc->duration counts AV_TIME_BASE units (microseconds), so 30000000 becomes 30 s.
    if (fc->duration > 0) probe.durationSeconds = static_cast<double>(fc->duration) / AV_TIME_BASE;
    if (fc->start_time != AV_NOPTS_VALUE) probe.startSeconds = static_cast<double>(fc->start_time) / AV_TIME_BASE;
    const int audio = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0) {
        probe.hasAudio = true;
        probe.audioCodec = avcodec_get_name(fc->streams[audio]->codecpar->codec_id);
        probe.audioChannels = fc->streams[audio]->codecpar->ch_layout.nb_channels;
        std::tie(probe.audioStartSeconds, probe.audioDurationSeconds) = spanOf(fc->streams[audio]);
    }
    const int video = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVCodecParameters* par = fc->streams[video]->codecpar;
        probe.hasVideo = true;
        probe.videoCodec = avcodec_get_name(par->codec_id);
        probe.width = par->width;
        probe.height = par->height;
        probe.rotationDegrees = rotationOf(fc->streams[video]);
        std::tie(probe.videoStartSeconds, probe.videoDurationSeconds) = spanOf(fc->streams[video]);
        decodeVideo(fc, video, probe);
    }
    avformat_close_input(&fc);
    return probe;
}

}  // namespace mediagen
