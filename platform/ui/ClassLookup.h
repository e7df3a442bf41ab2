#pragma once

#include <string_view>

namespace ui {

class View;

// Whether a view is a kind of a class.
using ViewKindTest = bool (*)(const View& view);

// The platform's view classes by their phone name (NSClassFromString): nothing for a name the
// platform has no class for.
ViewKindTest viewClassFromString(std::string_view name);

}  // namespace ui
