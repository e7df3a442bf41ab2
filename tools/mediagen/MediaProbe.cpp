#include "tools/mediagen/MediaProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace mediagen {
namespace {

int countDecodedFrames(AVFormatContext* fc, int streamIndex) {
    const AVCodecParameters* par = fc->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_parameters_to_context(ctx, par) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return 0;
    }
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int frames = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) ++frames;
    };
    while (av_read_frame(fc, pkt) >= 0) {
        if (pkt->stream_index == streamIndex && avcodec_send_packet(ctx, pkt) == 0) receive();
        av_packet_unref(pkt);
    }
    avcodec_send_packet(ctx, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return frames;
}

}  // namespace

MediaProbe probeMedia(const std::filesystem::path& path) {
    MediaProbe probe;
    AVFormatContext* fc = nullptr;
    if (avformat_open_input(&fc, path.c_str(), nullptr, nullptr) < 0) return probe;
    probe.opened = avformat_find_stream_info(fc, nullptr) >= 0;
    if (fc->duration > 0) probe.durationSeconds = static_cast<double>(fc->duration) / AV_TIME_BASE;
    const int audio = av_find_best_stream(fc, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio >= 0) {
        probe.hasAudio = true;
        probe.audioCodec = avcodec_get_name(fc->streams[audio]->codecpar->codec_id);
    }
    const int video = av_find_best_stream(fc, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video >= 0) {
        const AVCodecParameters* par = fc->streams[video]->codecpar;
        probe.hasVideo = true;
        probe.videoCodec = avcodec_get_name(par->codec_id);
        probe.width = par->width;
        probe.height = par->height;
        probe.decodedVideoFrames = countDecodedFrames(fc, video);
    }
    avformat_close_input(&fc);
    return probe;
}

}  // namespace mediagen
