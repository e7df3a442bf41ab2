/*
 * Converts text to bool, integers and reals leniently: leading white space and one sign are
 * skipped, and parsing stops at the first character that does not fit. None of these fail. Text
 * with no number gives 0 or false, and an integer out of range saturates at its type's limits. A
 * real too large becomes infinity and one too small becomes zero, told apart by the magnitude
 * `scanDecimal` computes.
 */
#include "platform/foundation/StringValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ns {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips leading white space and one optional sign; answers whether the sign was '-'.
bool skipSpaceAndSign(std::string_view& s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    s.remove_prefix(i);
    return negative;
}

// Counts the run of decimal digits from `from`; zero when none start there.
std::size_t countDigits(std::string_view s, std::size_t from) {
    std::size_t i = from;
    while (i < s.size() && isDigit(s[i])) ++i;
    return i - from;
}

// The extent of the leading decimal number in s (no sign), or 0 when there is none. Also the
// decimal order of magnitude of its first significant digit, to tell overflow from underflow.
struct DecimalSpan {
    std::size_t length = 0;
    long long magnitude = 0;
};

// For "0.0012e3": one integer digit and four fraction digits, two of them leading zeros, so lead
// is -2. The exponent is 3, giving magnitude 1, and the length is all 8 characters.
DecimalSpan scanDecimal(std::string_view s) {
    const std::size_t intDigits = countDigits(s, 0);
    std::size_t i = intDigits;
    std::size_t fracDigits = 0;
    if (i < s.size() && s[i] == '.') {
        fracDigits = countDigits(s, i + 1);
        // A bare "." with no digits on either side is not part of the number.
        if (intDigits + fracDigits > 0) i += 1 + fracDigits;
    }
    if (intDigits + fracDigits == 0) return {};

    long long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool negativeExp = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) negativeExp = s[j++] == '-';
        const std::size_t expDigits = countDigits(s, j);
        if (expDigits > 0) {
            const auto digits = s.substr(j, expDigits);
            // The exponent saturates at one billion, so a very long run of exponent digits cannot
            // overflow; only its sign matters beyond that.
            for (char c : digits) exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
            if (negativeExp) exponent = -exponent;
            // An "e" with no digits after it is left out of the span, so "2e" reads as 2.
            i = j + expDigits;
        }
    }

    // Position of the first non-zero digit relative to the decimal point.
    long long lead = 0;
    std::size_t k = 0;
    while (k < intDigits && s[k] == '0') ++k;
    if (k < intDigits) {
        lead = static_cast<long long>(intDigits - k);
    } else {
        std::size_t f = 0;
        while (f < fracDigits && s[intDigits + 1 + f] == '0') ++f;
        lead = -static_cast<long long>(f);
    }
    return {i, lead + exponent};
}

template <typename Real>
Real realValue(std::string_view text) {
    const bool negative = skipSpaceAndSign(text);
    const DecimalSpan span = scanDecimal(text);
    if (span.length == 0) return 0;
    Real value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + span.length, value,
                                           std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Out of range with a positive magnitude overflows, and one at zero or below underflows.
        // For doubles, "1e400" has magnitude 401 and gives infinity, while "1e-400" has magnitude
        // -399 and gives 0.
        value = span.magnitude > 0 ? std::numeric_limits<Real>::infinity() : Real(0);
    }
    return negative ? -value : value;
}

}  // namespace

// Leading zeros are skipped and the sign is ignored. "007" and "-1" are true, "0" and "" are
// false, and the first remaining character decides, so "Yes" is true and "No" false.
bool boolValue(std::string_view text) {
    skipSpaceAndSign(text);
    std::size_t i = 0;
    while (i < text.size() && text[i] == '0') ++i;
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t integerValue(std::string_view text) {
    const bool negative = skipSpaceAndSign(text);
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // Accumulated on the negative side, which holds one more value than the positive side.
    std::int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c)) break;
        const int digit = c - '0';
        // This is the test value * 10 - digit < min, rearranged so that it cannot overflow. A
        // value past the limits saturates at once, whatever digits follow.
        if (value < (min + digit) / 10) return negative ? min : max;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // "9223372036854775808" reaches min exactly; negating it would overflow, so the positive
    // answer saturates at max.
    return value == min ? max : -value;
}

std::int32_t intValue(std::string_view text) {
    const std::int64_t v = integerValue(text);
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // The 64-bit result is clamped into the 32-bit range, so "-3000000000" gives the smallest
    // int32.
    return static_cast<std::int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

float floatValue(std::string_view text) { return realValue<float>(text); }
double doubleValue(std::string_view text) { return realValue<double>(text); }

}  // namespace ns
