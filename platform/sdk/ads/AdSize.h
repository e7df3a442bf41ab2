#pragma once

#include "platform/ui/Geometry.h"

namespace sdk {

// An ad's size in points. A full-width size takes the width of the main screen when it is
// resolved, as the smart banner does on a phone.
struct AdSize {
    ui::Size size;
    bool fullWidth = false;

    // The size on this device.
    ui::Size resolved() const;
};

// The smart banner for portrait: the screen's width, 50 points high.
inline constexpr AdSize kAdSizeSmartBannerPortrait{{0, 50}, true};

}  // namespace sdk
