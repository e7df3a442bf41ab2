#pragma once

#include <memory>

#include "platform/render/VideoFrameProvider.h"

namespace renderdemo {

// Stands in for a decoder: colour bars that drift with the time, a new 16:9 frame every
// 1/30 s, so the window shows a moving picture through the player layer.
class PatternFrames : public render::VideoFrameProvider {
public:
    std::shared_ptr<const av::VideoPicture> currentFrame(ns::Nanos now) override;

private:
    std::shared_ptr<const av::VideoPicture> frame_;
    long long index_ = -1;
};

}  // namespace renderdemo
