#pragma once

#include <functional>
#include <memory>

#include "platform/av/VideoPicture.h"
#include "platform/foundation/Clock.h"

namespace ui {
class PlayerLayer;
}

namespace render {

// What the media engine hands the renderer: the newest decoded picture whose time has come, in
// the pixel layout the renderer draws from as it is. Called on the main thread at every drawn
// frame; answers nothing while no picture is ready.
class VideoFrameProvider {
public:
    virtual ~VideoFrameProvider() = default;
    virtual std::shared_ptr<const av::VideoPicture> currentFrame(ns::Nanos now) = 0;
};

// Finds the provider behind a player layer (the player it holds); nothing draws no picture.
using VideoFrameLookup = std::function<std::shared_ptr<VideoFrameProvider>(const ui::PlayerLayer&)>;

// A picture that a frame showed, so the window can tell when the video has moved on.
struct ShownVideo {
    std::weak_ptr<VideoFrameProvider> provider;
    std::shared_ptr<const av::VideoPicture> frame;
};

}  // namespace render
