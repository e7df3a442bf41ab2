#pragma once

#include <cstdint>
#include <string_view>

namespace ns {

// The phone's lenient text-to-number readings of a text. Each skips leading white space and
// reads the longest number at the start; text after it is ignored and a text that does not
// begin with a number reads 0 (false). The same under every locale.

// True when, after white space, an optional sign and leading zeros, the next character is
// 'Y', 'y', 'T', 't' or a digit 1 to 9: "YES", "true", "1", "007" and "-5" are true.
bool boolValue(std::string_view text);

// Optional sign and decimal digits; saturates at the limits of the type.
std::int64_t integerValue(std::string_view text);
inline std::int64_t longLongValue(std::string_view text) { return integerValue(text); }
std::int32_t intValue(std::string_view text);

// Optional sign, digits with an optional decimal point, and an optional exponent; no hex,
// infinity or NaN. "9.3.2" reads 9.3. Too large a number reads as infinity, too small as 0.
float floatValue(std::string_view text);
double doubleValue(std::string_view text);

}  // namespace ns
