#include "platform/ui/Device.h"

namespace ui {

Device& Device::currentDevice() {
    static Device device;  // the one device, like the main screen
    return device;
}

}  // namespace ui
