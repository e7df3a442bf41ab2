/*
 * Declares a label view that holds optional text along with its font, colour, alignment,
 * shrink-to-fit and line-count settings. Each setter only stores its value and changes nothing
 * else. The defaults are the 17-point system font, black text, left alignment, no shrinking, a
 * minimum scale of 0 and one line.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace ui {

// The explicit values keep each alignment's number fixed wherever the enum is converted to an
// integer.
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// Text in one line (or more). With adjustsFontSizeToFitWidth the renderer shrinks the font,
// down to minimumScaleFactor, until the text fits the width.
class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = {}) { return std::make_shared<Label>(frame); }
    explicit Label(const Rect& frame = {});

    // An absent text (nullopt) is kept apart from an empty string.
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }
    Font font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    Color textColor() const { return textColor_; }
    void setTextColor(const Color& color) { textColor_ = color; }
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment a) { alignment_ = a; }
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts) { adjusts_ = adjusts; }
    double minimumScaleFactor() const { return minimumScale_; }
    void setMinimumScaleFactor(double f) { minimumScale_ = f; }
    int numberOfLines() const { return lines_; }
    // Any int is accepted as given; this code checks no range.
    void setNumberOfLines(int n) { lines_ = n; }

private:
    std::optional<std::string> text_;
    Font font_ = Font::systemFontOfSize(17);
    Color textColor_ = Color::blackColor();
    TextAlignment alignment_ = TextAlignment::Left;
    bool adjusts_ = false;
    double minimumScale_ = 0;
    int lines_ = 1;
};

}  // namespace ui
