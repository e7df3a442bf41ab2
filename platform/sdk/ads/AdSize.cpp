/*
 * Only fullWidth sizes read the screen, at each call; the height stays as given.
 */
#include "platform/sdk/ads/AdSize.h"

#include "platform/ui/Screen.h"

namespace sdk {

ui::Size AdSize::resolved() const {
    if (!fullWidth) return size;
    return {ui::Screen::mainScreen().bounds().width(), size.height};
}

}  // namespace sdk
