/*
 * Makes a still picture of a media file at a requested time. copyCGImageAtTime opens the address
 * anew, picks the best video stream and opens its decoder. decodeAt then seeks to the keyframe at
 * or before the target and decodes forward, keeping the last picture that does not pass the
 * target. Failures go to the optional error with a media error code.
 */
#include "platform/av/AssetImageGenerator.h"
#include "platform/av/MediaError.h"
#include "platform/av/ffmpeg/FFmpegInput.h"
#include "platform/av/ffmpeg/FFmpegSupport.h"

namespace av {

namespace {

// These deleters let unique_ptr free the packet and frame on every way out of decodeAt.
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Decodes from the keyframe before the target up to the picture that covers it.
std::shared_ptr<VideoFrame> decodeAt(AVFormatContext* format, int index, AVCodecContext* codec, ns::Nanos target_ns) {
    const AVStream* stream = format->streams[index];
    const std::int64_t ts = av_rescale_q(target_ns, AVRational{1, 1'000'000'000}, stream->time_base);
    // If the seek fails, decoding starts from the beginning of the stream instead.
    if (av_seek_frame(format, index, ts, AVSEEK_FLAG_BACKWARD) < 0) av_seek_frame(format, index, 0, AVSEEK_FLAG_BACKWARD);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    SwsContext* scaler = nullptr;
    std::shared_ptr<VideoFrame> best;
    bool draining = false;
    while (true) {
        if (!draining) {
            const int read = ffmpeg::readPacket(format, packet.get());
            if (read < 0) {
                // When reading ends or fails, a null packet puts the decoder in drain mode so it
                // gives up the frames it still holds.
                draining = true;
                avcodec_send_packet(codec, nullptr);
            } else if (packet->stream_index == index) {
                avcodec_send_packet(codec, packet.get());
                av_packet_unref(packet.get());
            } else {
                av_packet_unref(packet.get());
                continue;
            }
        }
        int received = 0;
        bool past = false;
        while ((received = avcodec_receive_frame(codec, frame.get())) == 0) {
            const ns::Nanos pts = std::max<ns::Nanos>(ffmpeg::toNanos(frame->best_effort_timestamp, stream->time_base), 0);
            // The first picture is always kept, so a target before it still yields a picture. For
            // a target of 1.0 s and frames at 0.96, 1.0 and 1.04 s, the 1.0 s frame is kept and
            // the 1.04 s frame stops the search.
            if (best && pts > target_ns) {
                past = true;
            } else {
                best = ffmpeg::toRgba(frame.get(), pts, &scaler);
            }
            av_frame_unref(frame.get());
            if (past) break;
        }
        // Outside drain mode, EAGAIN only means more packets are needed.
        if (past || (draining && received == AVERROR_EOF) || (draining && received != AVERROR(EAGAIN) && received != 0)) break;
    }
    // toRgba creates the scaler on first use through the pointer; it is freed once here.
    sws_freeContext(scaler);
    return best;
}

}  // namespace

std::shared_ptr<VideoFrame> AssetImageGenerator::copyCGImageAtTime(Time requestedTime, Time* actualTime,
                                                                   std::optional<ns::Error>* error) const {
    auto fail = [&](MediaErrorCode code, const std::string& why) -> std::shared_ptr<VideoFrame> {
        if (error) *error = mediaError(code, why);
        return nullptr;
    };
    if (error) error->reset();
    if (!requestedTime.isNumeric()) return fail(kMediaErrorUnknown, "The requested time is not a time.");
    std::string openError;
    ffmpeg::FormatPtr format = ffmpeg::openInput(asset_->URL(), &openError);
    if (!format) return fail(kMediaErrorFileFormatNotRecognized, openError);
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return fail(kMediaErrorNoDataCaptured, "The media has no pictures.");
    ffmpeg::CodecPtr codec = ffmpeg::openDecoder(format->streams[index]);
    if (!codec) return fail(kMediaErrorFileFormatNotRecognized, "The pictures cannot be decoded.");
    auto picture = decodeAt(format.get(), index, codec.get(), std::max<ns::Nanos>(requestedTime.nanos(), 0));
    if (!picture) return fail(kMediaErrorNoDataCaptured, "No picture at the requested time.");
    // This may be earlier than requested, or later when no earlier picture exists.
    if (actualTime) *actualTime = Time::fromNanos(picture->pts_ns);
    return picture;
}

}  // namespace av
