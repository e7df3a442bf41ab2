#pragma once

#include <memory>
#include <vector>

#include "platform/render/VideoFrameProvider.h"

namespace av {
class Player;
}  // namespace av

namespace render {

// Hands a media player's newest due picture to the renderer, as the decoder made it: no copy, no
// conversion. While the player shows the same picture, the same one comes back, so the window
// can tell that the video has not moved on.
class PlayerFrameProvider : public VideoFrameProvider {
public:
    explicit PlayerFrameProvider(std::weak_ptr<av::Player> player) : player_(std::move(player)) {}

    std::shared_ptr<const av::VideoPicture> currentFrame(ns::Nanos now) override;
    std::optional<ns::Nanos> nextFrameDue(ns::Nanos now) override;

    // The lookup for a renderer: one provider per player (kept while the player lives), none for
    // a layer without a player.
    static VideoFrameLookup lookup();

private:
    std::weak_ptr<av::Player> player_;
};

}  // namespace render
