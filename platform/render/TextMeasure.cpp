/*
 * Builds the layout's text measurer, which turns a ui::Font into a TextStyle and asks one shared
 * TextPainter for the wrapped size.
 */
#include "platform/render/TextMeasure.h"

#include <memory>

#include "platform/render/TextPainter.h"

namespace render {

ui::Application::TextMeasure textMeasure() {
    // Shared by every copy of the returned function, so the pango context is created only once.
    auto painter = std::make_shared<TextPainter>();
    return [painter](const std::string& text, const ui::Font& font, double width) {
        TextStyle style;
        style.fontSize = font.pointSize;
        style.bold = font.bold;
        style.numberOfLines = 0;
        return painter->measure(text, style, width);
    };
}

}  // namespace render
