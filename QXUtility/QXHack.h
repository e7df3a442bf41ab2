#pragma once

#include <memory>

#include "QXUtility/QXUtility+System.h"

namespace ui {
class View;
}

// Reaches into the movie player's private view tree, whose shape is known on systems 7 and 8 only.
namespace QXUtility::QXHack {

// The video container among the grandchildren of the view, in subview order; nothing when none.
std::shared_ptr<ui::View> videoContainerAmongGrandchildren(const std::shared_ptr<ui::View>& view);

// The player is any object that answers view(). On other systems the player's view is not
// even asked for.
template <class Player>
std::shared_ptr<ui::View> getMPVideoContaninerView(const std::shared_ptr<Player>& player) {
    if (!isIOS7() && !isIOS8()) return nullptr;
    return player ? videoContainerAmongGrandchildren(player->view()) : nullptr;
}

}  // namespace QXUtility::QXHack
