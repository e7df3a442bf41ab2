/*
 * Reads and writes the binary property-list layout. The readers are bounds-checked helpers for
 * big-endian fields, the trailer, offset-table entries and object headers; each returns nothing
 * rather than reading outside the bytes. The writer's Layout first flattens the value
 * breadth-first, so each container's children sit at consecutive indices. It then emits the
 * objects, the offset table and the trailer in one pass, with reference and offset widths chosen
 * from the largest index and the largest offset.
 */
#include "platform/foundation/BinaryPropertyList.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <vector>

namespace ns::bplist {

std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::uint64_t offset, unsigned size) {
    // Testing offset > size first keeps size - offset from wrapping.
    if (size == 0 || size > 8 || offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
    std::uint64_t value = 0;
    // Bytes 01 02 at the offset with size 2 read as 0x0102.
    for (unsigned i = 0; i < size; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

std::optional<Trailer> trailerOf(std::string_view bytes) {
    if (!bytes.starts_with(kMagic) || bytes.size() < kMagic.size() + kTrailerSize) return std::nullopt;
    const std::uint64_t at = bytes.size() - kTrailerSize;
    // The trailer fields sit at fixed places in its last 32 bytes: the two widths at 6 and 7, and
    // the object count, top index and table offset at 8, 16 and 24.
    const auto offsetSize = bigEndian(bytes, at + 6, 1), referenceSize = bigEndian(bytes, at + 7, 1);
    const auto objects = bigEndian(bytes, at + 8, 8), top = bigEndian(bytes, at + 16, 8);
    const auto table = bigEndian(bytes, at + 24, 8);
    if (!offsetSize || !referenceSize || !objects || !top || !table) return std::nullopt;
    if (*offsetSize == 0 || *offsetSize > 8 || *referenceSize == 0 || *referenceSize > 8) return std::nullopt;
    // The division avoids an overflowing multiply. With the trailer at 100, the table at 90 and
    // 2-byte offsets, at most 5 objects fit.
    if (*table > at || *objects > (at - *table) / *offsetSize) return std::nullopt;
    return Trailer{static_cast<unsigned>(*offsetSize), static_cast<unsigned>(*referenceSize), *objects, *top, *table};
}

std::optional<std::uint64_t> objectOffset(std::string_view bytes, const Trailer& trailer, std::uint64_t index) {
    if (index >= trailer.objects) return std::nullopt;
    // The index is below the object count, which trailerOf bounded by the table's room, so the
    // product cannot overflow.
    const auto offset = bigEndian(bytes, trailer.table + index * trailer.offsetSize, trailer.offsetSize);
    if (!offset || *offset >= bytes.size()) return std::nullopt;
    return offset;
}

std::optional<Header> headerAt(std::string_view bytes, std::uint64_t offset) {
    if (offset >= bytes.size()) return std::nullopt;
    const auto marker = static_cast<std::uint8_t>(bytes[offset]);
    // The high nibble is the kind and the low one the count. Kinds without a count return the raw
    // low nibble.
    Header header{static_cast<unsigned>(marker >> 4), static_cast<unsigned>(marker & 0xf), offset + 1};
    const bool counted = header.kind == kData || header.kind == kAsciiText || header.kind == kUtf16Text ||
                         header.kind == kArray || header.kind == kSet || header.kind == kDictionary;
    if (!counted || header.count != 0xf) return header;
    const auto sizeMarker = bigEndian(bytes, header.start, 1);
    // A count of 0xf is followed by an integer object whose low nibble is the base-2 logarithm of
    // its width, limited to 0 to 3, that is 1 to 8 bytes.
    if (!sizeMarker || (*sizeMarker >> 4) != kInteger || (*sizeMarker & 0xf) > 3) return std::nullopt;
    const unsigned size = 1u << (*sizeMarker & 0xf);
    const auto count = bigEndian(bytes, header.start + 1, size);
    if (!count) return std::nullopt;
    header.count = *count;
    // Bytes 5f 10 14 give ASCII text with count 20 whose contents start three bytes after the
    // marker.
    header.start += 1 + size;
    return header;
}

namespace {

// How many bytes a number up to `largest` takes: 1, 2, 4 or 8.
unsigned bytesFor(std::uint64_t largest) {
    if (largest <= 0xff) return 1;
    if (largest <= 0xffff) return 2;
    if (largest <= 0xffffffffu) return 4;
    return 8;
}

void appendBigEndian(std::string& out, std::uint64_t value, unsigned size) {
    // Writes the low `size` bytes of the value, most significant first.
    for (unsigned i = size; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// One object of the file: a value, or the key of a dictionary entry.
struct Object {
    const PlistValue* value = nullptr;
    const std::string* key = nullptr;
};

// The objects in the order they are written, a container's children right after each other, so
// that a container refers to them by its first child's index and their count.
class Layout {
public:
    explicit Layout(const PlistValue& top) {
        objects_.push_back({&top, nullptr});
        // objects_ grows while it is walked. firstChild_[i] is taken before i's children are
        // added, so i's children span firstChild_[i] up to firstChild_[i+1].
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            firstChild_.push_back(objects_.size());
            addChildrenOf(objects_[i]);
        }
    }

    std::string write() const {
        // References are indices, so their width follows the largest index.
        const unsigned referenceSize = bytesFor(objects_.size() - 1);
        std::string out(kMagic);
        std::vector<std::uint64_t> offsets;
        offsets.reserve(objects_.size());
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            offsets.push_back(out.size());
            writeObject(out, i, referenceSize);
        }
        const std::uint64_t table = out.size();
        // Offsets only grow, so the last one is the largest.
        const unsigned offsetSize = bytesFor(offsets.back());
        for (const auto offset : offsets) appendBigEndian(out, offset, offsetSize);
        // Six zero bytes, then the widths, the count, top index 0 and the table offset, matching
        // the positions trailerOf reads.
        out.append(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(referenceSize);
        appendBigEndian(out, objects_.size(), 8);
        appendBigEndian(out, 0, 8);  // the top object comes first
        appendBigEndian(out, table, 8);
        return out;
    }

private:
    void addChildrenOf(const Object& object) {
        // Keys have no children.
        if (object.key) return;
        if (const auto* items = object.value->array()) {
            for (const auto& item : *items)
                if (!item.isNone()) objects_.push_back({&item, nullptr});
        } else if (const auto* entries = object.value->dictionary()) {
            // Every key first, then every value, in the same order.
            for (const auto& [key, item] : *entries)
                if (!item.isNone()) objects_.push_back({nullptr, &key});
            // Both loops skip the same empty items, so with n entries, key j sits at first+j and
            // its value at first+n+j.
            for (const auto& [key, item] : *entries)
                if (!item.isNone()) objects_.push_back({&item, nullptr});
        }
    }

    void writeObject(std::string& out, std::size_t index, unsigned referenceSize) const {
        const Object& object = objects_[index];
        if (object.key) return writeText(out, *object.key);
        const PlistValue& value = *object.value;
        if (const auto* text = value.string()) return writeText(out, *text);
        if (value.isBool()) {
            out += *value.boolean() ? '\x09' : '\x08';
            return;
        }
        if (value.isInteger()) return writeInteger(out, *value.integer());
        if (value.isReal()) return writeEightBytes(out, 0x23, std::bit_cast<std::uint64_t>(*value.real()));
        if (const auto* date = value.date()) return writeDate(out, date->secondsSince1970);
        if (const auto* data = value.data()) {
            writeHeader(out, kData, data->size());
            out.append(data->begin(), data->end());
            return;
        }
        // A container: its children's indices follow one another.
        const std::size_t first = firstChild_[index];
        // firstChild_ has one entry per object, so the last object takes objects_.size() as its
        // end.
        const std::size_t count = (index + 1 < firstChild_.size() ? firstChild_[index + 1] : objects_.size()) - first;
        const bool isDictionary = value.dictionary() != nullptr;
        // Keys and values are both children, so a dictionary's count is half of them.
        writeHeader(out, isDictionary ? kDictionary : kArray, isDictionary ? count / 2 : count);
        for (std::size_t child = first; child < first + count; ++child) appendBigEndian(out, child, referenceSize);
    }

    static void writeHeader(std::string& out, unsigned kind, std::uint64_t count) {
        // Counts below 15 fit in the marker's low nibble. From 15 on, the marker carries 0xf and
        // an integer object holds the count; for example 20 is written as ?f 10 14.
        if (count < 0xf) {
            out += static_cast<char>((kind << 4) | count);
            return;
        }
        out += static_cast<char>((kind << 4) | 0xf);
        const unsigned size = bytesFor(count);
        out += static_cast<char>((kInteger << 4) | static_cast<unsigned>(std::countr_zero(size)));
        appendBigEndian(out, count, size);
    }

    static void writeEightBytes(std::string& out, char marker, std::uint64_t bits) {
        out += marker;
        appendBigEndian(out, bits, 8);
    }

    // Negative numbers take eight bytes, which the form reads as signed.
    static void writeInteger(std::string& out, std::int64_t value) {
        const auto bits = static_cast<std::uint64_t>(value);
        // 300 is written as 11 01 2c; -1 is written as 13 followed by eight ff bytes.
        const unsigned size = value < 0 ? 8 : bytesFor(bits);
        out += static_cast<char>((kInteger << 4) | static_cast<unsigned>(std::countr_zero(size)));
        appendBigEndian(out, bits, size);
    }

    // The form's readers keep 32-bit seconds; what falls outside is clamped instead of wrapped.
    static void writeDate(std::string& out, double secondsSince1970) {
        double sinceReference = secondsSince1970 - kReferenceDateSince1970;
        constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
        // Written as a negated test so that NaN also clamps to the low end.
        if (!(sinceReference >= lo)) sinceReference = lo;
        if (sinceReference > hi) sinceReference = hi;
        writeEightBytes(out, 0x33, std::bit_cast<std::uint64_t>(sinceReference));
    }

    // ASCII as it is, anything else as big-endian UTF-16 (the text is valid UTF-8).
    static void writeText(std::string& out, const std::string& text) {
        // Pure ASCII keeps one byte per character, and its count is the byte length.
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            writeHeader(out, kAsciiText, text.size());
            out += text;
            return;
        }
        std::u16string units;
        const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
        const auto length = static_cast<std::int32_t>(text.size());
        for (std::int32_t i = 0; i < length;) {
            UChar32 c = 0;
            // Decodes one code point and advances i past it.
            U8_NEXT(s, i, length, c);
            if (U_IS_BMP(c)) {
                units += static_cast<char16_t>(c);
            } else {
                // Code points beyond the basic plane become a surrogate pair, so U+1F600 takes two
                // units and adds two to the header's count.
                units += static_cast<char16_t>(U16_LEAD(c));
                units += static_cast<char16_t>(U16_TRAIL(c));
            }
        }
        writeHeader(out, kUtf16Text, units.size());
        for (const char16_t unit : units) appendBigEndian(out, unit, 2);
    }

    std::vector<Object> objects_;
    std::vector<std::size_t> firstChild_;
};

}  // namespace

// The Layout lives only for this call; it holds pointers into the value.
std::string write(const PlistValue& value) { return Layout(value).write(); }

}  // namespace ns::bplist
