#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

// A one-line text entry: its text, placeholder and look. While it is the first responder the
// keyboard types into it, always at the end of the text.
class TextField : public View {
public:
    using Handler = std::function<void(TextField& field)>;

    static std::shared_ptr<TextField> create(const Rect& frame = {}) { return std::make_shared<TextField>(frame); }
    using View::View;

    const std::string& text() const { return text_; }
    // Set by code: the editing-changed handler is not called, as on the phone.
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

    // The text as drawn: a bullet for each character of a secure entry.
    std::string displayedText() const;
    // The clear button shows, by its mode, only while there is text to clear.
    bool showsClearButton() const;
    // Where the clear button sits, in the field's bounds coordinates.
    Rect clearButtonRect() const;

    bool isFirstResponder() const override { return firstResponder_; }
    // The field takes the keyboard from any other first responder of its window.
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    // The user changed the text (typing, deleting, the clear button).
    void setEditingChangedHandler(Handler h) { onChanged_ = std::move(h); }
    // The return key; it never enters the text of a one-line field.
    void setReturnHandler(Handler h) { onReturn_ = std::move(h); }

    // A tap on the clear button empties the field; other touches go up the responder chain.
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    void editingChanged();

    std::string text_;
    std::optional<std::string> placeholder_;
    bool secure_ = false;
    TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
    Font font_ = Font::systemFontOfSize(17);
    Color textColor_ = Color::blackColor();
    bool firstResponder_ = false;
    Handler onChanged_;
    Handler onReturn_;
};

}  // namespace ui
