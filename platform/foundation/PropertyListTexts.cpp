#include "platform/foundation/PropertyListTexts.h"

#include <cstdint>
#include <optional>

namespace ns {

namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailerSize = 32;
constexpr unsigned kAsciiText = 0x5, kUtf16Text = 0x6, kInteger = 0x1;

// A big-endian unsigned number of 1 to 8 bytes at the offset, when it lies inside the bytes.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t offset, unsigned size) {
    if (size == 0 || size > 8 || offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

struct Text {
    unsigned kind;
    std::string_view units;  // the raw bytes: one per ASCII character, two per UTF-16 unit
};

// The object at the offset when it is a text; its length follows the marker, or, for 15 and
// more, sits in an integer object right after it.
std::optional<Text> textAt(std::string_view bytes, std::uint64_t offset, bool& inBounds) {
    inBounds = offset < bytes.size();
    if (!inBounds) return std::nullopt;
    const auto marker = static_cast<std::uint8_t>(bytes[offset]);
    const unsigned kind = marker >> 4;
    if (kind != kAsciiText && kind != kUtf16Text) return std::nullopt;
    std::uint64_t length = marker & 0xf, start = offset + 1;
    if (length == 0xf) {
        const auto sizeMarker = bigEndian(bytes, start, 1);
        inBounds = sizeMarker && (*sizeMarker >> 4) == kInteger && (*sizeMarker & 0xf) <= 3;
        if (!inBounds) return std::nullopt;
        const unsigned size = 1u << (*sizeMarker & 0xf);
        const auto counted = bigEndian(bytes, start + 1, size);
        inBounds = counted.has_value();
        if (!inBounds) return std::nullopt;
        length = *counted;
        start += 1 + size;
    }
    const std::uint64_t byteLength = kind == kUtf16Text ? length * 2 : length;
    inBounds = length <= bytes.size() && start <= bytes.size() && bytes.size() - start >= byteLength;
    if (!inBounds) return std::nullopt;
    return Text{kind, bytes.substr(start, byteLength)};
}

bool utf16IsClean(std::string_view units) {
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const unsigned unit = (static_cast<std::uint8_t>(units[i]) << 8) | static_cast<std::uint8_t>(units[i + 1]);
        if (unit == 0 || (unit >= 0xdc00 && unit <= 0xdfff)) return false;
        if (unit >= 0xd800 && unit <= 0xdbff) {
            if (i + 3 >= units.size()) return false;
            const unsigned next = (static_cast<std::uint8_t>(units[i + 2]) << 8) | static_cast<std::uint8_t>(units[i + 3]);
            if (next < 0xdc00 || next > 0xdfff) return false;
            i += 2;
        }
    }
    return true;
}

bool isClean(const Text& text) {
    if (text.kind == kAsciiText) return text.units.find('\0') == std::string_view::npos;
    return utf16IsClean(text.units);
}

}  // namespace

bool propertyListTextsAreClean(std::string_view bytes) {
    if (!bytes.starts_with(kMagic)) return bytes.find('\0') == std::string_view::npos;
    if (bytes.size() < kMagic.size() + kTrailerSize) return false;
    const std::uint64_t trailer = bytes.size() - kTrailerSize;
    const auto offsetSize = bigEndian(bytes, trailer + 6, 1);
    const auto count = bigEndian(bytes, trailer + 8, 8);
    const auto table = bigEndian(bytes, trailer + 24, 8);
    if (!offsetSize || !count || !table || *offsetSize == 0 || *offsetSize > 8) return false;
    // The whole table must lie before the trailer, so the walk below is bounded by the file's size.
    if (*table > trailer || *count > (trailer - *table) / *offsetSize) return false;
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto offset = bigEndian(bytes, *table + i * *offsetSize, static_cast<unsigned>(*offsetSize));
        bool inBounds = false;
        const auto text = offset ? textAt(bytes, *offset, inBounds) : std::nullopt;
        if (!offset || !inBounds) return false;
        if (text && !isClean(*text)) return false;
    }
    return true;
}

}  // namespace ns
