#pragma once

#include <map>
#include <memory>
#include <optional>

#include "platform/av/ExportPreset.h"
#include "platform/av/export/FFmpegExportTrack.h"
#include "platform/av/export/FFmpegPictureConverter.h"

namespace av::ffmpeg {

// Decodes pictures, keeps exactly those shown within each clip (the one on screen at the start
// moves to the start, the last one stops at the end), turns them upright, fits them into the
// preset's size and encodes them with libx264.
class VideoTranscoder : public ExportTrack {
public:
    // Null, with *error filled, when no H.264 encoder opens for the first clip's stream.
    static std::unique_ptr<VideoTranscoder> make(ExportOutput& output, AVStream* out, const AVStream& first,
                                                 const ExportPreset& preset, std::string* error);

    bool beginClip(const Source& source, const AVStream& stream, const ClipCut& cut, std::string* error) override;
    bool push(AVPacket& packet, std::string* error) override;
    bool endClip(std::string* error) override;
    bool finish(std::string* error) override;

private:
    VideoTranscoder(ExportOutput& output, AVStream* out) : output_(output), out_(out) {}
    // A decoded picture: the one held before it now knows when it stops showing.
    bool take(AVFrame& frame, std::string* error);
    // Encodes the held picture, now that the time it stops showing is known.
    bool emitHeld(ns::Nanos end_ns, std::string* error);
    bool encode(const AVFrame* frame, std::string* error);

    ExportOutput& output_;
    AVStream* out_;
    CodecPtr encoder_;
    std::unique_ptr<PictureConverter> converter_;
    std::map<std::int64_t, std::int64_t> lengths_;  // encoder time -> how long that picture shows
    CodecPtr decoder_;
    const Source* source_ = nullptr;
    AVRational inBase_{1, 1};
    ns::Nanos frameLength_ns_ = 40'000'000;
    ClipCut cut_;
    FramePtr decoded_{av_frame_alloc()};
    FramePtr held_{av_frame_alloc()};
    std::optional<ns::Nanos> heldAt_ns_;
};

// A decoder for the stream that uses every core, as FFmpeg's own tools do.
CodecPtr openThreadedDecoder(const AVStream& stream);

}  // namespace av::ffmpeg
