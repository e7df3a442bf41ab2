/*
 * Makes one picture per 1/30 s slot and caches it, so calls within the same slot share it. The
 * bars shift one pixel per slot and wrap after 192 slots.
 */
#include "tools/renderdemo/PatternFrames.h"

namespace renderdemo {

namespace {

constexpr int kWidth = 192;
constexpr int kHeight = 108;
constexpr ns::Nanos kFrameInterval = ns::kNanosPerSecond / 30;

constexpr std::uint32_t kBars[] = {
    0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000, 0xffc000c0, 0xffc00000, 0xff0000c0,
};

}  // namespace

std::shared_ptr<const av::VideoPicture> PatternFrames::currentFrame(ns::Nanos now) {
    const long long index = now / kFrameInterval;
    // index_ starts at −1 and frame_ starts null, so the first call always paints.
    if (frame_ && index == index_) return frame_;
    auto frame = std::make_shared<av::VideoPicture>(kWidth, kHeight);
    const int shift = static_cast<int>(index % kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // x + shift stays below 192, so the bar index runs 0 to 6.
            const int bar = ((x + shift) % kWidth) * 7 / kWidth;
            frame->setPixel(x, y, kBars[bar]);
        }
    }
    index_ = index;
    frame_ = frame;
    return frame_;
}

}  // namespace renderdemo
