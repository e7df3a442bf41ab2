#include "platform/av/VideoPicture.h"

#include <cstdlib>
#include <cstring>

namespace av {

namespace {

// Rows start on cache-line boundaries, which the converters' vector code writes fastest.
constexpr int kRowAlignment = 64;

int strideFor(int width) { return (width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }

}  // namespace

void VideoPicture::Free::operator()(std::uint8_t* p) const { std::free(p); }

VideoPicture::VideoPicture(int width, int height)
    : width_(width > 0 ? width : 0), height_(height > 0 ? height : 0), stride_(strideFor(width_)) {
    const std::size_t bytes = static_cast<std::size_t>(stride_) * height_;
    // Not cleared: every picture is written whole before anyone reads it.
    if (bytes > 0) pixels_.reset(static_cast<std::uint8_t*>(std::aligned_alloc(kRowAlignment, bytes)));
}

std::uint32_t VideoPicture::pixel(int x, int y) const {
    if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    std::uint32_t argb;
    std::memcpy(&argb, data() + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4, 4);
    return argb;
}

void VideoPicture::setPixel(int x, int y, std::uint32_t argb) {
    if (!pixels_ || x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::memcpy(data() + static_cast<std::size_t>(y) * stride_ + static_cast<std::size_t>(x) * 4, &argb, 4);
}

}  // namespace av
