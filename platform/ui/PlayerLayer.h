#pragma once

#include <memory>

#include "platform/ui/Layer.h"

namespace av {
class Player;
}

namespace ui {

// How the picture fits the layer's bounds.
enum class VideoGravity { ResizeAspect, ResizeAspectFill, Resize };

// The layer that shows a media player's picture. It only holds the player; the renderer asks
// the player for its newest frame.
class PlayerLayer : public Layer {
public:
    static std::shared_ptr<PlayerLayer> playerLayerWithPlayer(std::shared_ptr<av::Player> player);

    std::shared_ptr<av::Player> player() const { return player_; }
    void setPlayer(std::shared_ptr<av::Player> player) { player_ = std::move(player); }
    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity g) { gravity_ = g; }

private:
    std::shared_ptr<av::Player> player_;
    VideoGravity gravity_ = VideoGravity::ResizeAspect;
};

}  // namespace ui
