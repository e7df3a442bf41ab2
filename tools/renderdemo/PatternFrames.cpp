#include "tools/renderdemo/PatternFrames.h"

namespace renderdemo {

namespace {

constexpr int kWidth = 192;
constexpr int kHeight = 108;
constexpr ns::Nanos kFrameInterval = ns::kNanosPerSecond / 30;

constexpr render::Rgba8 kBars[] = {
    {192, 192, 192, 255}, {192, 192, 0, 255}, {0, 192, 192, 255}, {0, 192, 0, 255},
    {192, 0, 192, 255},   {192, 0, 0, 255},   {0, 0, 192, 255},
};

}  // namespace

std::shared_ptr<const render::Bitmap> PatternFrames::currentFrame(ns::Nanos now) {
    const long long index = now / kFrameInterval;
    if (frame_ && index == index_) return frame_;
    auto frame = std::make_shared<render::Bitmap>(kWidth, kHeight);
    const int shift = static_cast<int>(index % kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int bar = ((x + shift) % kWidth) * 7 / kWidth;
            frame->setPixel(x, y, kBars[bar]);
        }
    }
    index_ = index;
    frame_ = frame;
    return frame_;
}

}  // namespace renderdemo
