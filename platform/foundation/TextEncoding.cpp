/*
 * Checks UTF-8 by stepping through it with ICU's U8_NEXT, which sets a negative code point on any
 * ill-formed sequence.
 */
#include "platform/foundation/TextEncoding.h"

#include <cstdint>
#include <limits>
#include <unicode/utf8.h>

namespace ns {

bool isValidUtf8(std::string_view bytes) {
    // U8_NEXT counts in int32_t; longer input is refused.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT(s, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

}  // namespace ns
