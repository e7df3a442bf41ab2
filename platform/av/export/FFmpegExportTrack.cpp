/*
 * Shared helpers for the export tracks: one records a failure, and two drive FFmpeg's send/receive
 * loop. One decodes a packet into frames handed to a callback. The other encodes a frame into
 * packets that are written to the output with their times moved to the output stream's base.
 */
#include "platform/av/export/FFmpegExportTrack.h"

#include "platform/av/export/FFmpegExportOutput.h"

namespace av::ffmpeg {

bool exportFailure(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

bool decodeInto(AVCodecContext& decoder, AVFrame& frame, const AVPacket* packet, const char* what, std::string* error,
                const std::function<bool(AVFrame&)>& take) {
    int rc = avcodec_send_packet(&decoder, packet);
    // EAGAIN still lets the loop below drain frames, and EOF means the end was already sent, so
    // draining goes on in both cases.
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA && rc != AVERROR_EOF) {
        return exportFailure(error, std::string("The source's ") + what + " cannot be decoded: " + errorText(rc));
    }
    for (;;) {
        rc = avcodec_receive_frame(&decoder, &frame);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return exportFailure(error, std::string("The source's ") + what + " cannot be decoded: " + errorText(rc));
        const bool ok = take(frame);
        // The frame is cleared after each handoff so it can receive the next one, so take must
        // move out whatever it keeps.
        av_frame_unref(&frame);
        if (!ok) return false;
    }
}

bool encodeInto(ExportOutput& output, AVCodecContext& encoder, const AVStream& out, const AVFrame* frame,
                const char* what, std::string* error, const std::function<void(AVPacket&)>& adjust) {
    int rc = avcodec_send_frame(&encoder, frame);
    if (rc < 0 && rc != AVERROR_EOF) return exportFailure(error, std::string("The ") + what + " cannot be encoded: " + errorText(rc));
    PacketPtr packet(av_packet_alloc());
    for (;;) {
        rc = avcodec_receive_packet(&encoder, packet.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return exportFailure(error, std::string("The ") + what + " cannot be encoded: " + errorText(rc));
        if (adjust) adjust(*packet);
        // Packets leave the encoder in its time base and are rescaled to the output stream's,
        // which need not match.
        av_packet_rescale_ts(packet.get(), encoder.time_base, out.time_base);
        packet->stream_index = out.index;
        if (!output.write(packet.get(), error)) return false;
    }
}

}  // namespace av::ffmpeg
