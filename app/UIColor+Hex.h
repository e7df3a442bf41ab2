#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/Color.h"

// Colour helpers grouped under the colour type's name, as the app calls them.
namespace UIColor {

// "#RRGGBB", "0XRRGGBB", "0X#RRGGBB" or "RRGGBB" in either case, white space around allowed.
// No text gives red; any other shape gives black. A pair that does not begin with a hex digit
// (after white space) reads 0; reading stops at the first character that is no hex digit.
ui::Color hexStringToColor(const std::optional<std::string>& text);

// 0xAARRGGBB.
ui::Color colorWithHex(std::uint32_t value);

}  // namespace UIColor
