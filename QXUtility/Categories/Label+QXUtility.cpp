/*
 * Puts the given text in a label, or the default (which may itself be absent) when the text is
 * absent or empty.
 */
#include "QXUtility/Categories/Label+QXUtility.h"

#include "platform/ui/Label.h"

namespace QXCategories {

void setText(ui::Label& label, const std::optional<std::string>& text, const std::optional<std::string>& defaultText) {
    label.setText(!text || text->empty() ? defaultText : text);
}

}  // namespace QXCategories
