#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns {

// Whether a character may stand unescaped in a URL query (and so anywhere in an address).
bool isAllowedInURLQuery(char c);

// Escapes every UTF-8 byte outside the characters a URL query may hold as they are
// (letters, digits and -._~!$&'()*+,;=:@/?). That is also the set of characters legal anywhere
// in an address, so a whole address escaped this way keeps its structure.
std::string stringByAddingPercentEscapes(std::string_view text);

// Escapes everything but the characters a single path segment may hold as they are; "/", "?",
// "#" and "%" are escaped.
std::string percentEncodePathSegment(std::string_view text);

// Escapes everything but letters, digits and -._~, so a value (an identifier, say) put into a
// query cannot end its item or add one: "&", "=", "+" and "#" are escaped.
std::string percentEncodeQueryValue(std::string_view text);

// Escapes everything but the characters a path may hold as they are ("/" stays).
std::string percentEncodePath(std::string_view text);

// Decodes %XX escapes into bytes; absent when a "%" is not followed by two hexadecimal digits.
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text);

}  // namespace ns
