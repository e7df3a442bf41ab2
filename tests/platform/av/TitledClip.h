#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

namespace avtest {

// Copies a clip's streams into another container ("mov", "mpegts", ...) that carries the given
// metadata, with every timestamp moved on by shift_s seconds. Answers false when FFmpeg refuses.
inline bool remux(const std::filesystem::path& from, const std::filesystem::path& to, const char* format,
                  const std::map<std::string, std::string>& tags, double shift_s = 0) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, from.c_str(), nullptr, nullptr) < 0) return false;
    AVFormatContext* out = nullptr;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, format, to.c_str()) >= 0;
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        AVStream* s = avformat_new_stream(out, nullptr);
        ok = s && avcodec_parameters_copy(s->codecpar, in->streams[i]->codecpar) >= 0;
        if (ok) {
            s->codecpar->codec_tag = 0;
            s->time_base = in->streams[i]->time_base;
        }
    }
    for (const auto& [key, value] : tags) av_dict_set(&out->metadata, key.c_str(), value.c_str(), 0);
    ok = ok && avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(in, packet) >= 0) {
        const AVRational base = in->streams[packet->stream_index]->time_base;
        const auto shift = static_cast<std::int64_t>(shift_s * base.den / base.num);
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += shift;
        av_packet_rescale_ts(packet, base, out->streams[packet->stream_index]->time_base);
        ok = av_interleaved_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    ok = ok && av_write_trailer(out) == 0;
    av_packet_free(&packet);
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

// Copies a clip's streams into a QuickTime movie that carries the given container metadata
// ("title", "title-eng", ...). Answers false when FFmpeg refuses.
inline bool writeWithMetadata(const std::filesystem::path& from, const std::filesystem::path& to,
                              const std::map<std::string, std::string>& tags) {
    return remux(from, to, "mov", tags);
}

}  // namespace avtest
