#pragma once

#include <memory>
#include <string>

namespace ui {
class Storyboard;
class ViewController;
}  // namespace ui

namespace QXCategories {

// The interface file "Main" of the main bundle; nothing when there is none.
std::shared_ptr<ui::Storyboard> main();
// The controller the file names "sbid_initial_ctrl" (not the file's initial controller as such).
std::shared_ptr<ui::ViewController> initialController(const ui::Storyboard& storyboard);
std::shared_ptr<ui::ViewController> controllerByID(const ui::Storyboard& storyboard, const std::string& identifier);

}  // namespace QXCategories

namespace QXUtility {

// A new controller of that identifier from the named interface file, loaded anew for each call;
// nothing when the file or the identifier is missing.
std::shared_ptr<ui::ViewController> ctrlFrom(const std::string& storyboardName, const std::string& identify);

}  // namespace QXUtility
