#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace ui {

enum class ButtonType { Custom = 0, System = 1 };

// A button: per-state image, background image, title and title colour. A state without its
// own value falls back to the selected state (when selected) and then to the normal one.
class Button : public Control {
public:
    static std::shared_ptr<Button> buttonWithType(ButtonType type = ButtonType::Custom);

    explicit Button(const Rect& frame = {}, ButtonType type = ButtonType::Custom) : Control(frame), type_(type) {}

    ButtonType buttonType() const { return type_; }

    void setImage(std::shared_ptr<Image> image, ControlState state);
    std::shared_ptr<Image> imageForState(ControlState state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, ControlState state);
    std::shared_ptr<Image> backgroundImageForState(ControlState state) const;
    void setTitle(std::optional<std::string> title, ControlState state);
    std::optional<std::string> titleForState(ControlState state) const;
    void setTitleColor(const Color& color, ControlState state);
    Color titleColorForState(ControlState state) const;

    // What the button shows in its present state.
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    Color currentTitleColor() const { return titleColorForState(state()); }
    Font titleFont() const { return font_; }
    void setTitleFont(const Font& font) { font_ = font; }

    bool showsTouchWhenHighlighted() const { return showsTouch_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouch_ = shows; }

    // The button's own tap is not given to a single-tap recognizer of a superview.
    bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const override;
    Size sizeThatFits(Size size) const override;

private:
    template <class V>
    static std::optional<V> lookup(const std::map<ControlState, V>& values, ControlState state);

    ButtonType type_;
    std::map<ControlState, std::shared_ptr<Image>> images_;
    std::map<ControlState, std::shared_ptr<Image>> backgrounds_;
    std::map<ControlState, std::optional<std::string>> titles_;
    std::map<ControlState, Color> titleColors_;
    Font font_ = Font::systemFontOfSize(15);
    bool showsTouch_ = false;
};

}  // namespace ui
