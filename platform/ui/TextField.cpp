#include "platform/ui/TextField.h"

#include <algorithm>

#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {

constexpr double kClearButtonSide = 19;
constexpr double kClearButtonInset = 4;
constexpr const char* kBullet = "\u2022";

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string TextField::displayedText() const {
    if (!secure_) return text_;
    std::string bullets;
    for (char c : text_) {
        if (!isContinuationByte(c)) bullets += kBullet;
    }
    return bullets;
}

bool TextField::showsClearButton() const {
    if (text_.empty()) return false;
    switch (clearButtonMode_) {
        case TextFieldViewMode::Always: return true;
        case TextFieldViewMode::WhileEditing: return firstResponder_;
        case TextFieldViewMode::UnlessEditing: return !firstResponder_;
        case TextFieldViewMode::Never: break;
    }
    return false;
}

Rect TextField::clearButtonRect() const {
    const Rect b = bounds();
    const double side = std::min(kClearButtonSide, b.height());
    return {b.maxX() - kClearButtonInset - side, b.midY() - side * 0.5, side, side};
}

bool TextField::becomeFirstResponder() {
    if (firstResponder_) return true;
    // One first responder per window: the field that was being edited lets go.
    if (auto w = window()) {
        if (auto current = w->firstResponder(); current && current.get() != this) current->resignFirstResponder();
    }
    firstResponder_ = true;
    return true;
}

bool TextField::resignFirstResponder() {
    firstResponder_ = false;
    return true;
}

void TextField::insertText(const std::string& text) {
    if (text == "\n") {
        if (onReturn_) onReturn_(*this);
        return;
    }
    // One line: pasted line breaks do not enter.
    std::string line = text;
    std::erase_if(line, [](char c) { return c == '\n' || c == '\r'; });
    if (line.empty()) return;
    text_ += line;
    editingChanged();
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    // The last character, however many bytes of UTF-8 it takes.
    std::size_t end = text_.size() - 1;
    while (end > 0 && isContinuationByte(text_[end])) --end;
    text_.erase(end);
    editingChanged();
}

void TextField::touchesEnded(const TouchSet& touches, const Event& event) {
    // The button takes a little more than it shows, as a fingertip is wider than the cross.
    const Rect target = clearButtonRect().insetBy(-kClearButtonInset, -kClearButtonInset);
    const bool onClear = !touches.empty() && showsClearButton() && target.contains(touches.front()->locationInView(this));
    if (!onClear) {
        View::touchesEnded(touches, event);
        return;
    }
    text_.clear();
    editingChanged();
}

void TextField::editingChanged() {
    if (onChanged_) onChanged_(*this);
}

}  // namespace ui
