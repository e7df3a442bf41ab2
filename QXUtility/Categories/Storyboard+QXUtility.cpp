/*
 * Loads interface files and instantiates view controllers from them by identifier. The
 * QXCategories functions work on a storyboard the caller holds: main loads the one named Main, and
 * initialController asks for a fixed identifier. ctrlFrom loads the named storyboard itself on
 * each call.
 */
#include "QXUtility/Categories/Storyboard+QXUtility.h"

#include "platform/ui/Storyboard.h"
#include "platform/ui/ViewController.h"

namespace QXCategories {

std::shared_ptr<ui::Storyboard> main() { return ui::Storyboard::storyboardWithName("Main"); }

std::shared_ptr<ui::ViewController> initialController(const ui::Storyboard& storyboard) {
    return controllerByID(storyboard, "sbid_initial_ctrl");
}

std::shared_ptr<ui::ViewController> controllerByID(const ui::Storyboard& storyboard, const std::string& identifier) {
    return storyboard.instantiateViewControllerWithIdentifier(identifier);
}

}  // namespace QXCategories

namespace QXUtility {

std::shared_ptr<ui::ViewController> ctrlFrom(const std::string& storyboardName, const std::string& identify) {
    const auto storyboard = ui::Storyboard::storyboardWithName(storyboardName);
    // A storyboard that cannot be loaded gives nothing instead of a call on null.
    return storyboard ? storyboard->instantiateViewControllerWithIdentifier(identify) : nullptr;
}

}  // namespace QXUtility
