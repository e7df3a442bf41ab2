#include "platform/av/export/FFmpegPictureConverter.h"

extern "C" {
#include <libavutil/display.h>
}

#include <algorithm>
#include <cmath>

namespace av::ffmpeg {

namespace {

constexpr int kTile = 32;

// Turns one plane of w x h bytes clockwise by the degrees into dst (h x w for a quarter turn).
void turnPlane(const std::uint8_t* src, int srcStride, int w, int h, std::uint8_t* dst, int dstStride, int degrees) {
    if (degrees == 180) {
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(h - 1 - y) * srcStride;
            std::uint8_t* out = dst + static_cast<std::ptrdiff_t>(y) * dstStride;
            for (int x = 0; x < w; ++x) out[x] = row[w - 1 - x];
        }
        return;
    }
    // A quarter turn in tiles, so reads and writes both stay in cache.
    for (int ty = 0; ty < h; ty += kTile) {
        for (int tx = 0; tx < w; tx += kTile) {
            const int yEnd = std::min(ty + kTile, h), xEnd = std::min(tx + kTile, w);
            for (int y = ty; y < yEnd; ++y) {
                const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y) * srcStride;
                for (int x = tx; x < xEnd; ++x) {
                    // Clockwise, source (x, y) lands at (h-1-y, x); counter-clockwise at (y, w-1-x).
                    if (degrees == 90) {
                        dst[static_cast<std::ptrdiff_t>(x) * dstStride + (h - 1 - y)] = row[x];
                    } else {
                        dst[static_cast<std::ptrdiff_t>(w - 1 - x) * dstStride + y] = row[x];
                    }
                }
            }
        }
    }
}

bool prepare(AVFrame& frame, int width, int height) {
    if (frame.width == width && frame.height == height && frame.format == AV_PIX_FMT_YUV420P && frame.buf[0]) {
        // The encoder may still hold the last picture: write into a fresh buffer then.
        return av_frame_make_writable(&frame) >= 0;
    }
    av_frame_unref(&frame);
    frame.format = AV_PIX_FMT_YUV420P;
    frame.width = width;
    frame.height = height;
    return av_frame_get_buffer(&frame, 0) >= 0;
}

}  // namespace

int displayTurnDegrees(const AVStream& stream) {
    const auto* matrix = reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return 0;
    const double angle = av_display_rotation_get(matrix);
    if (std::isnan(angle)) return 0;
    // The matrix turns counter-clockwise; phones tag the clockwise turn that shows the picture upright.
    const long degrees = std::lround(-angle / 90.0) * 90;
    return static_cast<int>(((degrees % 360) + 360) % 360);
}

PictureConverter::PictureConverter(int width, int height, int turnDegrees)
    : width_(width), height_(height), turn_(turnDegrees) {}

PictureConverter::~PictureConverter() { sws_freeContext(scaler_); }

const AVFrame* PictureConverter::convert(const AVFrame& in) {
    if (!scale(in)) return nullptr;
    const AVFrame& upright = scaled_->buf[0] ? *scaled_ : in;
    if (turn_ == 0) return &upright;
    return turn(upright) ? turned_.get() : nullptr;
}

bool PictureConverter::scale(const AVFrame& in) {
    const bool quarter = turn_ == 90 || turn_ == 270;
    const int w = quarter ? height_ : width_, h = quarter ? width_ : height_;
    if (in.width == w && in.height == h && in.format == AV_PIX_FMT_YUV420P) {
        av_frame_unref(scaled_.get());
        return true;
    }
    scaler_ = sws_getCachedContext(scaler_, in.width, in.height, static_cast<AVPixelFormat>(in.format), w, h,
                                   AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!scaler_ || !prepare(*scaled_, w, h)) return false;
    sws_scale(scaler_, in.data, in.linesize, 0, in.height, scaled_->data, scaled_->linesize);
    return true;
}

bool PictureConverter::turn(const AVFrame& in) {
    if (!prepare(*turned_, width_, height_)) return false;
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane == 0 ? 0 : 1;
        turnPlane(in.data[plane], in.linesize[plane], in.width >> shift, in.height >> shift, turned_->data[plane],
                  turned_->linesize[plane], turn_);
    }
    return true;
}

}  // namespace av::ffmpeg
