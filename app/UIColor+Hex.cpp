#include "app/UIColor+Hex.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace UIColor {
namespace {

// The platform's white-space-and-line-break set: the Z categories, tab to carriage return and NEL.
bool isWhitespaceOrNewline(UChar32 c) {
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
    const auto category = u_charType(c);
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

icu::UnicodeString trimmed(const icu::UnicodeString& s) {
    int32_t start = 0;
    int32_t end = s.length();
    while (start < end && isWhitespaceOrNewline(s.char32At(start))) start = s.moveIndex32(start, 1);
    while (end > start && isWhitespaceOrNewline(s.char32At(s.moveIndex32(end, -1)))) end = s.moveIndex32(end, -1);
    return icu::UnicodeString(s, start, end - start);
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// A scanner's hex reading of a short text: white space skipped, then digits up to the first other
// character. A leading "0x" leaves no digits in a pair, so it reads 0 either way.
unsigned scanHex(const icu::UnicodeString& pair) {
    int32_t i = 0;
    while (i < pair.length() && isWhitespaceOrNewline(pair.char32At(i))) i = pair.moveIndex32(i, 1);
    unsigned value = 0;
    for (; i < pair.length(); ++i) {
        const int d = hexDigit(pair.charAt(i));
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

double channel(unsigned value) { return static_cast<double>(static_cast<float>(value) / 255.0f); }

}  // namespace

ui::Color hexStringToColor(const std::optional<std::string>& text) {
    if (!text) return ui::Color::redColor();
    // Lengths count UTF-16 units and case follows Unicode, as the platform's strings do.
    icu::UnicodeString s = trimmed(icu::UnicodeString::fromUTF8(*text));
    s.toUpper(icu::Locale::getRoot());
    if (s.length() < 6) return ui::Color::blackColor();
    if (s.startsWith(u"0X")) s.remove(0, 2);
    if (s.startsWith(u"#")) s.remove(0, 1);
    if (s.length() != 6) return ui::Color::blackColor();
    const unsigned r = scanHex(icu::UnicodeString(s, 0, 2));
    const unsigned g = scanHex(icu::UnicodeString(s, 2, 2));
    const unsigned b = scanHex(icu::UnicodeString(s, 4, 2));
    return ui::Color::rgba(channel(r), channel(g), channel(b), 1);
}

ui::Color colorWithHex(std::uint32_t value) {
    return ui::Color::rgba(channel((value >> 16) & 0xFF), channel((value >> 8) & 0xFF), channel(value & 0xFF),
                           channel((value >> 24) & 0xFF));
}

}  // namespace UIColor
