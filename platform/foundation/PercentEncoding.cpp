/*
 * Percent-encodes text against nested character sets, where each set adds to the one before:
 * unreserved characters, then segment characters (sub-delims, ':' and '@'), then path characters
 * ('/'), then query characters ('?'). Each public encoder hands one of these predicates to escape.
 * Decoding reverses the escapes and fails as a whole on any malformed one.
 */
#include "platform/foundation/PercentEncoding.h"

namespace ns {

namespace {

bool isAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isUnreserved(unsigned char c) { return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSegmentChar(unsigned char c) {
    if (isUnreserved(c)) return true;
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*':
        case '+': case ',': case ';': case '=':                                  // sub-delims
        case ':': case '@':
            return true;
        default:
            return false;
    }
}

bool isPathChar(unsigned char c) { return isSegmentChar(c) || c == '/'; }
bool isQueryChar(unsigned char c) { return isPathChar(c) || c == '?'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Kept bytes are copied as they are, and every other byte becomes '%' plus two uppercase hex
// digits. For example, a space (0x20) gives "%20" and the UTF-8 byte 0xC3 gives "%C3".
std::string escape(std::string_view text, bool (*keep)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Going through unsigned char keeps c >> 4 within 0..15 for bytes above 0x7F, so kHex is
        // never indexed out of range.
        const auto c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

bool isAllowedInURLQuery(char c) { return isQueryChar(static_cast<unsigned char>(c)); }

std::string stringByAddingPercentEscapes(std::string_view text) { return escape(text, isQueryChar); }
std::string percentEncodePathSegment(std::string_view text) { return escape(text, isSegmentChar); }
std::string percentEncodeQueryValue(std::string_view text) { return escape(text, isUnreserved); }
std::string percentEncodePath(std::string_view text) { return escape(text, isPathChar); }

std::optional<std::string> stringByRemovingPercentEncoding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A '%' needs two characters after it. For "a%2" (size 3, i = 1), 1 + 2 >= 3, so the whole
        // decode gives nothing.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%2f" gives hi 2 and lo 15, so the byte is 47 ('/'). Lowercase and uppercase digits
        // decode alike.
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return out;
}

}  // namespace ns
