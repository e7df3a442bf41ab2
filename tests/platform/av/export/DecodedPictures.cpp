/*
 * Decodes the best video stream of a file into luma-only pictures timed in seconds, and offers
 * helpers that compare them: the picture on screen at a time, a mean per-pixel difference, and a
 * clockwise turn. decodePictures sends each packet of that stream to the decoder, drains ready
 * frames through receive after each accepted packet, and drains once more after flushing.
 */
#include "tests/platform/av/export/DecodedPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdlib>
#include <limits>

namespace avtest {

namespace {

// Loops until the decoder has no frame ready, unreffing each so the same frame can be reused; only
// plane 0 is copied, row by row, because linesize may exceed width.
void receive(AVCodecContext* codec, AVFrame* frame, AVRational tb, std::vector<Picture>& out) {
    while (avcodec_receive_frame(codec, frame) == 0) {
        Picture p;
        // The timestamp counts stream time-base units, so 3000 at a base of 1/90000 gives about
        // 0.033 s.
        p.at_s = static_cast<double>(frame->best_effort_timestamp) * av_q2d(tb);
        p.width = frame->width;
        p.height = frame->height;
        p.luma.resize(static_cast<std::size_t>(p.width) * p.height);
        for (int y = 0; y < p.height; ++y) {
            const std::uint8_t* row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            std::copy(row, row + p.width, p.luma.begin() + static_cast<std::ptrdiff_t>(y) * p.width);
        }
        out.push_back(std::move(p));
        av_frame_unref(frame);
    }
}

}  // namespace

std::vector<Picture> decodePictures(const std::filesystem::path& path) {
    std::vector<Picture> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return pictures;
    const AVCodec* decoder = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
                          ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)
                          : -1;
    AVCodecContext* codec = index >= 0 ? avcodec_alloc_context3(decoder) : nullptr;
    if (codec && avcodec_parameters_to_context(codec, format->streams[index]->codecpar) >= 0 &&
        avcodec_open2(codec, decoder, nullptr) >= 0) {
        const AVRational tb = format->streams[index]->time_base;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(codec, packet) == 0) receive(codec, frame, tb, pictures);
            av_packet_unref(packet);
        }
        // A null packet starts draining, so the following receive collects frames the decoder
        // still holds.
        avcodec_send_packet(codec, nullptr);
        receive(codec, frame, tb, pictures);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // Reached on every path after opening, including when codec was never allocated.
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return pictures;
}

const Picture* shownAt(const std::vector<Picture>& pictures, double at_s) {
    const Picture* shown = nullptr;
    for (const auto& p : pictures) {
        // The tolerance keeps a picture starting exactly at at_s despite rounding; the last match
        // in vector order wins, which is the latest start only if pictures are time-sorted.
        if (p.at_s <= at_s + 1e-6) shown = &p;
    }
    return shown;
}

double difference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.luma.empty()) return std::numeric_limits<double>::max();
    double sum = 0;
    // The bytes promote to int, so the subtraction can go negative before abs.
    for (std::size_t i = 0; i < a.luma.size(); ++i) sum += std::abs(a.luma[i] - b.luma[i]);
    return sum / static_cast<double>(a.luma.size());
}

Picture turnedClockwise(const Picture& picture) {
    Picture turned{picture.at_s, picture.height, picture.width, std::vector<std::uint8_t>(picture.luma.size())};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Source (x, y) lands at row x, column height-1-y; in a 4x2 picture the top-left pixel
            // lands at row 0, column 1.
            turned.luma[static_cast<std::size_t>(x) * turned.width + (picture.height - 1 - y)] =
                picture.luma[static_cast<std::size_t>(y) * picture.width + x];
        }
    }
    return turned;
}

}  // namespace avtest
