/*
 * Decodes base64 text into bytes and hands them to the image decoder. sextet maps each alphabet
 * character to its six-bit value, and base64DecodedBytes packs every four such values into three
 * bytes.
 */
#include "QXUtility/Categories/String+Image.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/Image.h"

namespace QXCategories {

namespace {

// -1 marks characters outside the alphabet, '=' padding included, which the decoder skips.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Nothing when the digits left over cannot make whole bytes.
std::optional<std::vector<std::uint8_t>> base64DecodedBytes(std::string_view s) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : s) {
        const int value = sextet(c);
        if (value < 0) continue;
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        // Four sextets make 24 bits, emitted as three bytes from high to low. bits is then reset,
        // so it never holds more than 24.
        if (++count % 4 == 0) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
            bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
            bytes.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
        }
    }
    // Two or three digits left over make one or two bytes; one alone makes none.
    switch (count % 4) {
    case 1: return std::nullopt;
    // Two leftover sextets hold 12 bits: the top 8 are the byte and the low 4 are dropped. For
    // example, "QQ" gives 16<<6|16 = 1040, and 1040>>4 = 65.
    case 2: bytes.push_back(static_cast<std::uint8_t>(bits >> 4)); break;
    case 3:
        // Three leftover sextets hold 18 bits: bytes come from bits 17..10 and 9..2, and the low 2
        // are dropped.
        bytes.push_back(static_cast<std::uint8_t>(bits >> 10));
        bytes.push_back(static_cast<std::uint8_t>(bits >> 2));
        break;
    default: break;
    }
    return bytes;
}

}  // namespace

std::shared_ptr<ui::Image> decodeBase64ToImage(std::string_view s) {
    const auto bytes = base64DecodedBytes(s);
    if (!bytes) return nullptr;
    return ui::Image::imageWithData(*bytes);
}

}  // namespace QXCategories
