/*
 * Stores each per-state value in a map keyed by the exact state bits and resolves reads through
 * one fallback lookup. The current accessors feed the control's present state into it. The title
 * colour adds a default that depends on the button type, while sizing and gesture handling are
 * answered from the stored images and the recognizer's kind.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/ui/TapGestureRecognizer.h"

namespace ui {

std::shared_ptr<Button> Button::buttonWithType(ButtonType type) { return std::make_shared<Button>(Rect{}, type); }

template <class V>
std::optional<V> Button::lookup(const std::map<ControlState, V>& values, ControlState state) {
    // Selected|Highlighted tries that key, then Selected, then Normal. An entry set to null, or to
    // no title, still counts as found and stops the fallback.
    if (auto it = values.find(state); it != values.end()) return it->second;
    if (state & ControlStateBits::Selected) {
        if (auto it = values.find(ControlStateBits::Selected); it != values.end()) return it->second;
    }
    if (auto it = values.find(ControlStateBits::Normal); it != values.end()) return it->second;
    return std::nullopt;
}

void Button::setImage(std::shared_ptr<Image> image, ControlState state) { images_[state] = std::move(image); }

std::shared_ptr<Image> Button::imageForState(ControlState state) const { return lookup(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(std::shared_ptr<Image> image, ControlState state) {
    backgrounds_[state] = std::move(image);
}

std::shared_ptr<Image> Button::backgroundImageForState(ControlState state) const {
    return lookup(backgrounds_, state).value_or(nullptr);
}

void Button::setTitle(std::optional<std::string> title, ControlState state) { titles_[state] = std::move(title); }

std::optional<std::string> Button::titleForState(ControlState state) const {
    return lookup(titles_, state).value_or(std::nullopt);
}

void Button::setTitleColor(const Color& color, ControlState state) { titleColors_[state] = color; }

Color Button::titleColorForState(ControlState state) const {
    // A System button falls back to a fixed colour and a Custom one to white, only when no entry
    // matches.
    const Color fallback = type_ == ButtonType::System ? Color::rgba(0, 122 / 255.0, 1) : Color::whiteColor();
    return lookup(titleColors_, state).value_or(fallback);
}

bool Button::gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const {
    const auto* tap = dynamic_cast<const TapGestureRecognizer*>(&recognizer);
    // Only a tap recognizer that needs exactly one tap is refused; double taps and other
    // recognizers may begin.
    return !(tap && tap->numberOfTapsRequired() == 1);
}

// The proposed size is ignored and the title is not measured; without images the result is zero.
Size Button::sizeThatFits(Size) const {
    Size s;
    for (const auto& image : {currentImage(), currentBackgroundImage()}) {
        if (!image) continue;
        s.width = std::max(s.width, image->size().width);
        s.height = std::max(s.height, image->size().height);
    }
    return s;
}

}  // namespace ui
