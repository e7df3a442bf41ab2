/*
 * Wraps the base Asset constructor in a shared pointer for the address.
 */
#include "platform/av/URLAsset.h"

namespace av {

std::shared_ptr<URLAsset> URLAsset::URLAssetWithURL(const ns::URL& url) { return std::make_shared<URLAsset>(url); }

}  // namespace av
