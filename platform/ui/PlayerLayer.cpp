/*
 * Makes a layer and hands it the player through setPlayer; gravity stays ResizeAspect.
 */
#include "platform/ui/PlayerLayer.h"

namespace ui {

std::shared_ptr<PlayerLayer> PlayerLayer::playerLayerWithPlayer(std::shared_ptr<av::Player> player) {
    auto layer = std::make_shared<PlayerLayer>();
    layer->setPlayer(std::move(player));
    return layer;
}

}  // namespace ui
