#include "platform/render/PlayerFrameProvider.h"

#include <algorithm>
#include <cstring>

#include "platform/av/Player.h"
#include "platform/ui/PlayerLayer.h"

namespace render {

namespace {

std::shared_ptr<const Bitmap> toBitmap(const av::VideoFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(frame.stride()) * frame.height;
    if (frame.rgba.size() < bytes) return nullptr;
    auto bitmap = std::make_shared<Bitmap>(frame.width, frame.height);
    std::memcpy(bitmap->data(), frame.rgba.data(), bytes);
    return bitmap;
}

}  // namespace

std::shared_ptr<const Bitmap> PlayerFrameProvider::currentFrame(ns::Nanos now) {
    const auto player = player_.lock();
    if (!player) return nullptr;
    const std::shared_ptr<const av::VideoFrame> frame = player->currentVideoFrame(now);
    if (!frame) return nullptr;
    if (frame != source_) {
        source_ = frame;
        bitmap_ = toBitmap(*frame);
    }
    return bitmap_;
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
            if (weak.lock() == player) return provider;
        }
        auto provider = std::make_shared<PlayerFrameProvider>(player);
        providers->emplace_back(player, provider);
        return provider;
    };
}

}  // namespace render
