#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PlistValue.h"

namespace ns::bplist {

// The binary property-list form ("bplist00"): objects one after another, a table of their
// offsets, and a trailer saying where the table is and which object is the top one. These read
// its layout for the checks that run before libplist sees a file, and write it: libplist's own
// writer costs about the square of the number of objects.

inline constexpr std::string_view kMagic = "bplist00";
inline constexpr std::size_t kTrailerSize = 32;
// Dates count seconds from 2001-01-01, the phone's reference date.
inline constexpr double kReferenceDateSince1970 = 978307200.0;

// Object kinds, the high four bits of an object's marker byte.
inline constexpr unsigned kInteger = 0x1, kData = 0x4, kAsciiText = 0x5, kUtf16Text = 0x6, kArray = 0xa,
                          kSet = 0xc, kDictionary = 0xd;

// A big-endian unsigned number of 1 to 8 bytes at the offset, when it lies inside the bytes.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t offset, unsigned size);

struct Trailer {
    unsigned offsetSize = 0;     // bytes per entry of the offset table
    unsigned referenceSize = 0;  // bytes per reference from a container to an object
    std::uint64_t objects = 0;
    std::uint64_t top = 0;
    std::uint64_t table = 0;     // where the offset table starts
};
// Nothing unless the sizes are 1 to 8 bytes and the whole offset table lies before the trailer,
// so that walking the table is bounded by the file's size.
std::optional<Trailer> trailerOf(std::string_view bytes);
// The offset of an object, read from the table; nothing when it lies outside the bytes.
std::optional<std::uint64_t> objectOffset(std::string_view bytes, const Trailer& trailer, std::uint64_t index);

// An object's kind and, for texts, data and containers, its count (of characters, UTF-16
// units, bytes or references): from 15 on it sits in an integer object right after the marker.
// `start` is where the contents begin. Nothing when the offset or that integer lies outside.
struct Header {
    unsigned kind = 0;
    std::uint64_t count = 0;
    std::uint64_t start = 0;
};
std::optional<Header> headerAt(std::string_view bytes, std::uint64_t offset);

// The value in the binary form, in one pass over it. Every text must be UTF-8 without NUL and
// the nesting within its limit (PropertyListSerialization::isValidPropertyList); nothing (the
// value "nothing") has no form and is left out of containers.
std::string write(const PlistValue& value);

}  // namespace ns::bplist
