/*
 * Makes a generator for an asset, or gives null instead when there is no asset.
 */
#include "platform/av/AssetImageGenerator.h"

namespace av {

std::shared_ptr<AssetImageGenerator> AssetImageGenerator::assetImageGeneratorWithAsset(std::shared_ptr<Asset> asset) {
    if (!asset) return nullptr;
    return std::make_shared<AssetImageGenerator>(std::move(asset));
}

}  // namespace av
