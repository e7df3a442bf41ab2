/*
 * Remuxes a media file into an MP4 without re-encoding, using FFmpeg's libavformat. It opens and
 * probes the input, adds one output stream for each kept video or audio input stream, and writes
 * the tags as container metadata. It then copies the packets across, rescaling their timestamps. A
 * single ok flag gates each later step, so a failure skips the remaining work but still reaches
 * the cleanup at the end.
 */
#include "tests/QXUtility/TaggedMedia.h"

#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace exporttest {

bool remuxClip(const std::filesystem::path& source, const std::filesystem::path& destination,
               const std::map<std::string, std::string>& tags, bool keepVideo, bool keepAudio) {
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, source.c_str(), nullptr, nullptr) < 0) return false;
    AVFormatContext* out = nullptr;
    bool ok = avformat_find_stream_info(in, nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, "mp4", destination.c_str()) >= 0;
    // For each input stream index this holds the output stream index, or -1 for a dropped stream;
    // for example, input video 0 and audio 1 with keepVideo false gives {-1, 0}.
    std::vector<int> map(in->nb_streams, -1);
    for (unsigned i = 0; ok && i < in->nb_streams; ++i) {
        const AVMediaType type = in->streams[i]->codecpar->codec_type;
        if (!((type == AVMEDIA_TYPE_VIDEO && keepVideo) || (type == AVMEDIA_TYPE_AUDIO && keepAudio))) continue;
        AVStream* stream = avformat_new_stream(out, nullptr);
        ok = stream && avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) >= 0;
        if (!ok) break;
        // A zero codec tag lets the MP4 muxer choose its own tag instead of inheriting the source
        // container's.
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
        map[i] = stream->index;
    }
    // Metadata has to be in place before avformat_write_header, which writes it into the file.
    for (const auto& [key, value] : tags) av_dict_set(&out->metadata, key.c_str(), value.c_str(), 0);
    ok = ok && avio_open(&out->pb, destination.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
    AVPacket* packet = av_packet_alloc();
    while (ok && av_read_frame(in, packet) >= 0) {
        const int target = map[packet->stream_index];
        if (target >= 0) {
            // The muxer may change an output time_base while writing the header, so timestamps are
            // converted from the input stream's base into the output stream's actual base.
            av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base, out->streams[target]->time_base);
            packet->stream_index = target;
            // The input byte offset means nothing in the new file, so -1 marks it as unknown.
            packet->pos = -1;
            ok = av_interleaved_write_frame(out, packet) >= 0;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    ok = ok && av_write_trailer(out) == 0;
    // The file opened by avio_open is closed here before the context is freed.
    if (out && out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    avformat_close_input(&in);
    return ok;
}

}  // namespace exporttest
