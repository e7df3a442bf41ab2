#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Binary property lists ("bplist00") built object by object, for files that no writer of ours
// makes: texts with a NUL or a lone surrogate, as a damaged or hostile file may hold them.
namespace bplist {

inline std::string asciiText(std::string_view text) {
    return std::string(1, static_cast<char>(0x50 | text.size())) + std::string(text);  // fewer than 15 bytes
}

inline std::string utf16Text(std::u16string_view text) {
    std::string object(1, static_cast<char>(0x60 | text.size()));  // fewer than 15 units
    for (const char16_t unit : text) {
        object += static_cast<char>(unit >> 8);
        object += static_cast<char>(unit & 0xff);
    }
    return object;
}

// One dictionary of one entry: object 0 the dictionary, 1 the key, 2 the value.
inline std::string oneEntry(const std::string& keyObject, const std::string& valueObject) {
    const std::vector<std::string> objects = {std::string("\xd1\x01\x02", 3), keyObject, valueObject};
    std::string out = "bplist00";
    std::vector<std::uint8_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(static_cast<std::uint8_t>(out.size()));
        out += object;
    }
    const auto table = static_cast<std::uint8_t>(out.size());
    for (const auto offset : offsets) out += static_cast<char>(offset);
    std::string trailer(32, '\0');
    trailer[6] = 1;                                        // bytes per offset
    trailer[7] = 1;                                        // bytes per object reference
    trailer[15] = static_cast<char>(objects.size());      // objects
    trailer[31] = static_cast<char>(table);               // where the offsets start
    return out + trailer;
}

}  // namespace bplist

}  // namespace testsupport
