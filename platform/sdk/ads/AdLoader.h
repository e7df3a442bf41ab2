#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"

namespace sdk {

// Fetches an ad's picture from the ad endpoint (the AD_ENDPOINT setting); the sample feed
// server answers with its house ad. Banner and interstitial share it.
class AdLoader {
public:
    static constexpr const char* kEndpointSetting = "AD_ENDPOINT";
    static constexpr const char* kCreativeName = "house.png";

    using Completion = std::function<void(std::shared_ptr<ui::Image> image)>;

    // The picture's address; nothing when no endpoint is set.
    static std::optional<std::string> creativeURL();
    // Downloads and decodes on a global queue and calls done on the main queue, with nothing
    // when there is no endpoint, the transfer fails, the status is not 200 or the bytes are no
    // picture. Never calls done synchronously.
    static void load(Completion done);
};

}  // namespace sdk
