#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

// A one-line text entry: its text, placeholder and look.
class TextField : public View {
public:
    static std::shared_ptr<TextField> create(const Rect& frame = {}) { return std::make_shared<TextField>(frame); }
    using View::View;

    const std::string& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = text.value_or(std::string()); }
    const std::optional<std::string>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<std::string> p) { placeholder_ = std::move(p); }
    bool isSecureTextEntry() const { return secure_; }
    void setSecureTextEntry(bool secure) { secure_ = secure; }
    TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    void setClearButtonMode(TextFieldViewMode mode) { clearButtonMode_ = mode; }
    Font font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& c) { textColor_ = c; }

    bool isFirstResponder() const { return firstResponder_; }
    bool becomeFirstResponder() { return firstResponder_ = true; }
    bool resignFirstResponder() {
        firstResponder_ = false;
        return true;
    }

private:
    std::string text_;
    std::optional<std::string> placeholder_;
    bool secure_ = false;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    Font font_ = Font::systemFontOfSize(17);
    Color textColor_ = Color::blackColor();
    bool firstResponder_ = false;
};

}  // namespace ui
