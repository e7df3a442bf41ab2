#include "platform/ui/Screen.h"

namespace ui {

Screen& Screen::mainScreen() {
    // The phone's one main screen; only the main thread reads or sets it.
    static Screen screen;
    return screen;
}

}  // namespace ui
