/*
 * Forwards frame queries to a player held weakly, answering nothing once the player is gone.
 * lookup() builds a closure that keeps one provider per player in a shared list and prunes dead
 * players on each call, so a player keeps the same provider, and the renderer's last-frame records
 * stay comparable, from frame to frame.
 */
#include "platform/render/PlayerFrameProvider.h"

#include "platform/av/Player.h"
#include "platform/ui/PlayerLayer.h"

namespace render {

std::shared_ptr<const av::VideoPicture> PlayerFrameProvider::currentFrame(ns::Nanos now) {
    const auto player = player_.lock();
    return player ? player->currentVideoFrame(now) : nullptr;
}

std::optional<ns::Nanos> PlayerFrameProvider::nextFrameDue(ns::Nanos now) {
    const auto player = player_.lock();
    return player ? player->nextVideoFrameDue(now) : std::nullopt;
}

VideoFrameLookup PlayerFrameProvider::lookup() {
    // Providers by player, so a player keeps one provider across frames; entries of players
    // that are gone are dropped as the lookup runs.
    using Entry = std::pair<std::weak_ptr<av::Player>, std::shared_ptr<PlayerFrameProvider>>;
    auto providers = std::make_shared<std::vector<Entry>>();
    return [providers](const ui::PlayerLayer& layer) -> std::shared_ptr<VideoFrameProvider> {
        std::erase_if(*providers, [](const Entry& e) { return e.first.expired(); });
        const std::shared_ptr<av::Player> player = layer.player();
        if (!player) return nullptr;
        for (const auto& [weak, provider] : *providers) {
            // Matched by identity of the locked player; a player not yet listed gets a new
            // provider appended.
            if (weak.lock() == player) return provider;
        }
        auto provider = std::make_shared<PlayerFrameProvider>(player);
        providers->emplace_back(player, provider);
        return provider;
    };
}

}  // namespace render
