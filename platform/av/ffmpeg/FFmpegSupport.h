#pragma once

// FFmpeg helpers shared by the engine, the asset probe, the image generator and the export.
// Only FFmpeg files include this header.

#include <atomic>
#include <memory>
#include <string>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "platform/av/VideoFrame.h"
#include "platform/av/VideoPicture.h"
#include "platform/foundation/URL.h"

namespace av::ffmpeg {

// Closes an input openInput opened, with all it holds.
struct FormatCloser {
    void operator()(AVFormatContext* c) const;
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;

struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;

ns::Nanos toNanos(std::int64_t ts, AVRational tb);  // -1 for no timestamp
std::string errorText(int code);

// Opens and reads the stream information; null with *error filled on failure. Only http(s)
// addresses (through FFmpeg's network protocols alone) and file addresses of regular files
// (through its file protocol alone) open, so an address from outside can neither reach another
// protocol nor block on a device or a pipe; https servers must show a certificate the system
// trusts, and what is read is held to the limits of FFmpegInput.h. The flag, when given,
// interrupts blocking input (the open itself and every later read) once it is set.
FormatPtr openInput(const ns::URL& url, std::string* error, const std::atomic<bool>* abortFlag = nullptr);
// The decoder for a stream; null when there is none or it will not open. A video decoder makes
// no picture over kDecodedPixels: it decodes larger ones reduced where its codec can, and is
// refused otherwise, with *refusal saying so.
CodecPtr openDecoder(const AVStream* stream, std::string* refusal = nullptr);
// The size a decoded picture of width x height is converted to for showing: the same, or its
// shape reduced to at most kShownPixels.
std::pair<int, int> shownSize(int width, int height);
// A decoded picture as a tightly packed RGBA frame; the converter is made or reused in *scaler.
std::shared_ptr<VideoFrame> toRgba(const AVFrame* frame, ns::Nanos pts_ns, SwsContext** scaler);
// The clockwise turn (0, 90, 180 or 270) a video stream's display matrix asks for; 0 without one.
int displayRotation(const AVStream* stream);
// Converts a decoded picture into the picture's pixels, scaled to the picture's size, with the
// converter made or reused in *scaler; false when no converter fits.
bool convertInto(const AVFrame* frame, VideoPicture& picture, SwsContext** scaler);

}  // namespace av::ffmpeg
