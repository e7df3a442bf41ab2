#pragma once

#include <memory>

#include "platform/av/export/FFmpegExportTrack.h"

namespace av::ffmpeg {

// Brings decoded pictures to what the encoder takes: 4:2:0 at the output size, turned upright.
// Scaling comes first, at the size before the turn, so the turn moves the fewest pixels.
class PictureConverter {
public:
    // width x height is the output as shown; the turn is clockwise, a multiple of 90 degrees.
    PictureConverter(int width, int height, int turnDegrees);
    ~PictureConverter();
    PictureConverter(const PictureConverter&) = delete;
    PictureConverter& operator=(const PictureConverter&) = delete;

    // The converted picture (owned by the converter, valid until the next call); null on failure.
    const AVFrame* convert(const AVFrame& in);

private:
    bool scale(const AVFrame& in);
    bool turn(const AVFrame& in);

    int width_;
    int height_;
    int turn_;
    SwsContext* scaler_ = nullptr;
    FramePtr scaled_{av_frame_alloc()};
    FramePtr turned_{av_frame_alloc()};
};

// The clockwise turn a stream's display matrix asks for: 0, 90, 180 or 270.
int displayTurnDegrees(const AVStream& stream);

}  // namespace av::ffmpeg
