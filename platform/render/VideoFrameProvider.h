#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/av/VideoPicture.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/Geometry.h"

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
    // When currentFrame() will answer a newer picture, on the run loop's clock; nothing while
    // none is coming (a paused or stalled video). One that cannot tell answers now and is looked
    // at every display refresh.
    virtual std::optional<ns::Nanos> nextFrameDue(ns::Nanos now) { return now; }
};

// Finds the provider behind a player layer (the player it holds); nothing draws no picture.
using VideoFrameLookup = std::function<std::shared_ptr<VideoFrameProvider>(const ui::PlayerLayer&)>;

// A picture that a frame showed, so the window can tell when the video has moved on, and where
// it showed, in the frame's device pixels (empty where nothing of it could be seen), so the
// window can redraw only there.
struct ShownVideo {
    std::weak_ptr<VideoFrameProvider> provider;
    std::shared_ptr<const av::VideoPicture> frame;
    ui::Rect area;
};

}  // namespace render
