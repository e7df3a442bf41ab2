/*
 * Implements lower-casing, case-insensitive search and trimming on UTF-8 text by converting to ICU
 * strings or walking code points with ICU's UTF-8 macros.
 */
#include "QXUtility/Text/UnicodeText.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace QXUtility::text {

namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

icu::UnicodeString unicode(std::string_view s) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

// A negative code point is what U8_NEXT and U8_PREV give for ill-formed bytes, so trimming stops
// at them and leaves them in place.
bool isBlank(UChar32 c, Blanks blanks) {
    if (c < 0) return false;
    if (c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR) return true;
    if (blanks == Blanks::SpacesAndTabs) return false;
    const auto type = u_charType(c);
    return type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR || (c >= 0x0A && c <= 0x0D) || c == 0x85;
}

}  // namespace

std::string lowercase(std::string_view s) { return utf8(unicode(s).toLower(icu::Locale::getRoot())); }

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    // Full case folding maps "ß" to "ss", so "STRASSE" contains "ß".
    const auto h = unicode(haystack).foldCase();
    const auto n = unicode(needle).foldCase();
    return h.indexOf(n) >= 0;
}

// Walks code points forward from the start, then backward from the end but never past the first
// kept one, so an all-blank text gives "". With SpacesAndTabs, "\t ab \n" gives "ab \n"; with
// SpacesTabsAndNewlines it gives "ab".
std::string trimmed(std::string_view s, Blanks blanks) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
    const auto length = static_cast<int32_t>(s.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isBlank(c, blanks)) break;
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (!isBlank(c, blanks)) break;
        end = previous;
    }
    return std::string(s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

}  // namespace QXUtility::text
