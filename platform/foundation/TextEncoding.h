#pragma once

#include <string_view>

namespace ns {

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no over-long forms,
// no surrogates, nothing above U+10FFFF. NUL is well-formed.
bool isValidUtf8(std::string_view bytes);

}  // namespace ns
