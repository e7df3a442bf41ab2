/*
 * Checks every text in a property list before it is parsed. Text that does not start with the
 * binary magic passes only when it holds no NUL byte. For the binary form, the trailer gives the
 * object count and `bplist::objectOffset` gives each object's offset. `textAt` checks each
 * object's header and bounds, and `isClean` checks only the ASCII and UTF-16 texts. Any object
 * outside the data, or any unclean text, fails the whole list.
 */
#include "platform/foundation/PropertyListTexts.h"

#include <cstdint>
#include <optional>

#include "platform/foundation/BinaryPropertyList.h"

namespace ns {

namespace {

// A text object's kind, with a view into the caller's bytes; it owns nothing, so it lives only as
// long as those bytes.
struct Text {
    unsigned kind;
    std::string_view units;  // the raw bytes: one per ASCII character, two per UTF-16 unit
};

// The object at the offset when it is a text.
std::optional<Text> textAt(std::string_view bytes, std::uint64_t offset, bool& inBounds) {
    const auto header = bplist::headerAt(bytes, offset);
    // `inBounds` reports whether the object could be located at all, so the caller can tell a
    // non-text object from a broken one.
    inBounds = header.has_value();
    if (!inBounds || (header->kind != bplist::kAsciiText && header->kind != bplist::kUtf16Text)) return std::nullopt;
    const std::uint64_t length = header->count, start = header->start;
    const std::uint64_t byteLength = header->kind == bplist::kUtf16Text ? length * 2 : length;
    // Checking `length` against the size first keeps `length * 2` from overflowing. The
    // subtraction-based test also avoids overflow in `start + byteLength`.
    inBounds = length <= bytes.size() && start <= bytes.size() && bytes.size() - start >= byteLength;
    if (!inBounds) return std::nullopt;
    return Text{header->kind, bytes.substr(start, byteLength)};
}

// Reads units big-endian. It rejects a zero unit, a low surrogate with no high surrogate before
// it, and a high surrogate not followed by a low one. For example, D8 3D DE 00 is one pair: it is
// accepted and both units are skipped.
bool utf16IsClean(std::string_view units) {
    for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
        const unsigned unit = (static_cast<std::uint8_t>(units[i]) << 8) | static_cast<std::uint8_t>(units[i + 1]);
        if (unit == 0 || (unit >= 0xdc00 && unit <= 0xdfff)) return false;
        if (unit >= 0xd800 && unit <= 0xdbff) {
            // Fewer than four bytes remain from the high surrogate, so there is no room for its
            // low half.
            if (i + 3 >= units.size()) return false;
            const unsigned next = (static_cast<std::uint8_t>(units[i + 2]) << 8) | static_cast<std::uint8_t>(units[i + 3]);
            if (next < 0xdc00 || next > 0xdfff) return false;
            i += 2;
        }
    }
    return true;
}

bool isClean(const Text& text) {
    if (text.kind == bplist::kAsciiText) return text.units.find('\0') == std::string_view::npos;
    return utf16IsClean(text.units);
}

}  // namespace

bool propertyListTextsAreClean(std::string_view bytes) {
    // Any form other than binary is checked as one flat text: any NUL byte fails it.
    if (!bytes.starts_with(bplist::kMagic)) return bytes.find('\0') == std::string_view::npos;
    const auto trailer = bplist::trailerOf(bytes);
    if (!trailer) return false;
    for (std::uint64_t i = 0; i < trailer->objects; ++i) {
        const auto offset = bplist::objectOffset(bytes, *trailer, i);
        bool inBounds = false;
        // Non-text objects come back as nullopt with `inBounds` true and pass. A missing offset or
        // an out-of-bounds header fails at once.
        const auto text = offset ? textAt(bytes, *offset, inBounds) : std::nullopt;
        if (!offset || !inBounds) return false;
        if (text && !isClean(*text)) return false;
    }
    return true;
}

}  // namespace ns
