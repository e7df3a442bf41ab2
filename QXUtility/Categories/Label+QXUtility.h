#pragma once

#include <optional>
#include <string>

namespace ui {
class Label;
}

namespace QXCategories {

// The text, or the default when the text is absent or empty (a blank is text).
void setText(ui::Label& label, const std::optional<std::string>& text, const std::optional<std::string>& defaultText);

}  // namespace QXCategories
