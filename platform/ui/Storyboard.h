#pragma once

#include <memory>
#include <string>

#include "platform/ui/Application.h"

namespace ui {

class ViewController;

// An interface file of the main bundle: the controllers it can make, by identifier. The files
// are registered with the application by name.
class Storyboard {
public:
    // Nothing when no file of that name is registered.
    static std::shared_ptr<Storyboard> storyboardWithName(const std::string& name);

    explicit Storyboard(std::string name, Application::InterfaceFile scenes)
        : name_(std::move(name)), scenes_(std::move(scenes)) {}
    const std::string& name() const { return name_; }
    // A new controller each call; nothing for an identifier the file does not hold.
    std::shared_ptr<ViewController> instantiateViewControllerWithIdentifier(const std::string& identifier) const;

private:
    std::string name_;
    Application::InterfaceFile scenes_;
};

}  // namespace ui
