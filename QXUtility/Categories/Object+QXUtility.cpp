/*
 * Answers device questions from the main screen's bounds and the device's interface idiom. Each
 * phone check compares one fixed length in points with both width and height, so orientation does
 * not matter.
 */
#include "QXUtility/Categories/Object+QXUtility.h"

#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

namespace QXCategories {

namespace {

bool screenHasSide(double points) {
    const auto size = ui::Screen::mainScreen().bounds().size;
    return size.width == points || size.height == points;
}

}  // namespace

bool isPad() { return ui::Device::currentDevice().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad; }

bool isPhone4() { return screenHasSide(480); }
bool isPhone5() { return screenHasSide(568); }
bool isPhone6() { return screenHasSide(667); }
bool isPhone6Plus() { return screenHasSide(736); }

}  // namespace QXCategories
