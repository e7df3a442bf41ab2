#pragma once

#include <memory>

#include "platform/av/Asset.h"

namespace av {

// The asset of an address, made with the initialiser form; options are not used here.
class URLAsset : public Asset {
public:
    using Asset::Asset;
    static std::shared_ptr<URLAsset> URLAssetWithURL(const ns::URL& url);
};

}  // namespace av
