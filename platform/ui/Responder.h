#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Touch;
class Event;
using TouchSet = std::vector<std::shared_ptr<Touch>>;

// An object on the responder chain: touches a responder does not handle go on to the next
// one (view, its view controller, its superview, ..., the window, the application).
class Responder {
public:
    virtual ~Responder() = default;
    virtual Responder* nextResponder() const { return nullptr; }
    // Keyboard focus: only responders that take text input hold it.
    virtual bool isFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return false; }
    virtual bool resignFirstResponder() { return true; }
    // Keyboard input for the first responder: typed text ("\n" is the return key) and the
    // delete key. Responders that take no text ignore it.
    virtual void insertText(const std::string& text) {}
    virtual void deleteBackward() {}

    virtual void touchesBegan(const TouchSet& touches, const Event& event);
    virtual void touchesMoved(const TouchSet& touches, const Event& event);
    virtual void touchesEnded(const TouchSet& touches, const Event& event);
    virtual void touchesCancelled(const TouchSet& touches, const Event& event);
};

}  // namespace ui
