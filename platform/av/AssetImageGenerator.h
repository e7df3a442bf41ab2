#pragma once

#include <memory>
#include <optional>

#include "platform/av/Asset.h"
#include "platform/av/VideoFrame.h"
#include "platform/foundation/Error.h"

namespace av {

// Pictures of an asset at chosen times, one at a time, decoded on the calling thread.
class AssetImageGenerator {
public:
    explicit AssetImageGenerator(std::shared_ptr<Asset> asset) : asset_(std::move(asset)) {}
    static std::shared_ptr<AssetImageGenerator> assetImageGeneratorWithAsset(std::shared_ptr<Asset> asset);

    // The picture on screen at the requested time (the last one that starts at or before it; the
    // last picture for a time past the end). actualTime gets that picture's own time. Nothing,
    // with the error filled, when the asset has no decodable picture there.
    std::shared_ptr<VideoFrame> copyCGImageAtTime(Time requestedTime, Time* actualTime, std::optional<ns::Error>* error) const;

private:
    std::shared_ptr<Asset> asset_;
};

}  // namespace av
