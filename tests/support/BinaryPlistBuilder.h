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

// A file of the objects, object 0 on top, whose references take `referenceSize` bytes.
inline std::string file(const std::vector<std::string>& objects, unsigned referenceSize = 1) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::uint64_t table = out.size();
    const unsigned offsetSize = table <= 0xff ? 1 : table <= 0xffff ? 2 : 4;
    for (const auto offset : offsets)
        for (unsigned i = offsetSize; i-- > 0;) out += static_cast<char>(offset >> (8 * i));
    std::string trailer(32, '\0');
    trailer[6] = static_cast<char>(offsetSize);
    trailer[7] = static_cast<char>(referenceSize);
    for (int i = 0; i < 8; ++i) {
        trailer[15 - i] = static_cast<char>(objects.size() >> (8 * i));  // objects
        trailer[31 - i] = static_cast<char>(table >> (8 * i));           // where the offsets start
    }
    return out + trailer;
}

// One dictionary of one entry: object 0 the dictionary, 1 the key, 2 the value.
inline std::string oneEntry(const std::string& keyObject, const std::string& valueObject) {
    return file({std::string("\xd1\x01\x02", 3), keyObject, valueObject});
}

// `levels` arrays, each holding the next one `times` times, the last one empty. Held once, they
// nest `levels` deep; held twice, a few hundred bytes stand for a tree of 2^levels arrays.
inline std::string nestedArrays(std::size_t levels, unsigned times = 1) {
    std::vector<std::string> objects;
    for (std::size_t i = 0; i < levels; ++i) {
        const bool last = i + 1 == levels;
        std::string array(1, static_cast<char>(0xa0 | (last ? 0 : times)));
        for (unsigned n = 0; !last && n < times; ++n)
            for (int b = 3; b >= 0; --b) array += static_cast<char>((i + 1) >> (8 * b));
        objects.push_back(array);
    }
    return file(objects, 4);
}

}  // namespace bplist

}  // namespace testsupport
