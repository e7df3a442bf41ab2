#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/av/ffmpeg/FFmpegSource.h"

namespace av::ffmpeg {

class ExportOutput;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// The part of one source stream that goes into an output track: where it lies in the source's
// asset time and where it starts in the output, in nanoseconds.
struct ClipCut {
    ns::Nanos sourceStart_ns = 0;
    ns::Nanos sourceEnd_ns = 0;
    ns::Nanos outputStart_ns = 0;
    // The track's first clip may reach back before its start (a keyframe, a sound packet to
    // prime the decoder), hidden by the edit list; later ones must not overlap what came before.
    bool first = true;

    ns::Nanos toOutput(ns::Nanos source_ns) const { return source_ns - shift_ns(); }
    // How far the source's time lies ahead of the output's.
    ns::Nanos shift_ns() const { return sourceStart_ns - outputStart_ns; }
    friend bool operator==(const ClipCut&, const ClipCut&) = default;
};

// One output stream, fed clip after clip with the packets of a source stream in decode order.
// Every call answers false with *error filled when the track cannot go on.
class ExportTrack {
public:
    virtual ~ExportTrack() = default;
    virtual bool beginClip(const Source& source, const AVStream& stream, const ClipCut& cut, std::string* error) = 0;
    // A packet of the clip's stream, in the stream's time base.
    virtual bool push(AVPacket& packet, std::string* error) = 0;
    // The clip's stream has nothing more for the clip.
    virtual bool endClip(std::string* error) = 0;
    // No more clips: writes what is held back.
    virtual bool finish(std::string* error) = 0;
};

}  // namespace av::ffmpeg

namespace av::ffmpeg {

inline constexpr AVRational kNanosBase{1, 1'000'000'000};

// Fills the error and answers false, for the export's steps.
bool exportFailure(std::string* error, std::string why);

// Sends a packet (null: the end) to the decoder and hands each frame it gives to take, which
// answers false to stop. A packet the decoder refuses as damaged is skipped, as players do; the
// reader fails a damaged source by itself. What names the media in an error.
bool decodeInto(AVCodecContext& decoder, AVFrame& frame, const AVPacket* packet, const char* what, std::string* error,
                const std::function<bool(AVFrame&)>& take);

// Sends a frame (null: the end) to the encoder and writes every packet it gives into the output
// stream; adjust sees each packet, in the encoder's time base, before it is written. What names
// the media in an error ("pictures", "sound").
bool encodeInto(ExportOutput& output, AVCodecContext& encoder, const AVStream& out, const AVFrame* frame,
                const char* what, std::string* error, const std::function<void(AVPacket&)>& adjust = {});

}  // namespace av::ffmpeg
