#pragma once

#include "platform/av/ffmpeg/FFmpegSupport.h"

namespace av::ffmpeg {

// Watches an input read across pieces (a playlist's segments, a stream that may jump) for data
// missing from its middle, which such an input does not report itself when a piece broke off or
// was skipped: a packet of the watched stream (the sound, else the pictures) that starts clearly
// later than where the one before it ended. Inputs of one piece are not watched.
class HoleWatch {
public:
    // Watches the input's sound stream, or its picture stream where audioIndex is -1.
    void watch(const AVFormatContext& format, int videoIndex, int audioIndex);
    // After a seek: the next packet starts a new run.
    void restart() { next_ns_ = -1; }
    // Whether the packet follows the one before it without a hole; notes where it ends.
    bool continues(const AVFormatContext& format, const AVPacket& packet);
    // Where the data before the hole ended, in the watched stream's time; -1 before any.
    ns::Nanos reached_ns() const { return next_ns_; }

private:
    int index_ = -1;
    ns::Nanos next_ns_ = -1;
};

}  // namespace av::ffmpeg
