#pragma once

#include <vector>
#include <memory>

#include "platform/render/VideoFrameProvider.h"

namespace av {
class Player;
struct VideoFrame;
}  // namespace av

namespace render {

// Hands a media player's newest due picture to the renderer. A decoded frame becomes a bitmap
// once, when it first shows; while the player shows the same frame, the same bitmap comes back,
// so the window can tell that the video has not moved on.
class PlayerFrameProvider : public VideoFrameProvider {
public:
    explicit PlayerFrameProvider(std::weak_ptr<av::Player> player) : player_(std::move(player)) {}

    std::shared_ptr<const Bitmap> currentFrame(ns::Nanos now) override;

    // The lookup for a renderer: one provider per player (kept while the player lives), none for
    // a layer without a player.
    static VideoFrameLookup lookup();

private:
    std::weak_ptr<av::Player> player_;
    std::shared_ptr<const av::VideoFrame> source_;
    std::shared_ptr<const Bitmap> bitmap_;
};

}  // namespace render
