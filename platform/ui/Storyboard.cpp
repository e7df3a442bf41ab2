/*
 * Looks up an interface file registered with the application by name and builds view controllers
 * from its scenes, each scene holding a factory under an identifier.
 */
#include "platform/ui/Storyboard.h"

#include "platform/ui/ViewController.h"

namespace ui {

std::shared_ptr<Storyboard> Storyboard::storyboardWithName(const std::string& name) {
    const auto* scenes = Application::sharedApplication().interfaceFile(name);
    return scenes ? std::make_shared<Storyboard>(name, *scenes) : nullptr;
}

std::shared_ptr<ViewController> Storyboard::instantiateViewControllerWithIdentifier(const std::string& identifier) const {
    const auto it = scenes_.find(identifier);
    // An identifier whose factory is empty also gives nothing; otherwise the factory runs again on
    // every call.
    return it != scenes_.end() && it->second ? it->second() : nullptr;
}

}  // namespace ui
