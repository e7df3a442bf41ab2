/*
 * Table-driven tests for reading booleans, integers and reals out of text. Each row is checked
 * through every reader it applies to, and the text is quoted in any failure. The rows pin down
 * whitespace and sign handling, where parsing stops, saturation at the integer limits, overflow
 * and underflow of reals, and independence from the C numeric locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/foundation/StringValue.h"

namespace {

struct BoolCase {
    const char* text;
    bool expected;
};

TEST(StringValue, boolValueReadsTheFirstSignificantCharacter) {
    // The rows show the rule: skip leading whitespace, allow one optional sign, and skip any
    // zeros. The result is true only if the next character is Y, y, T, t or a digit 1 to 9. So "
    // 0Y" and "007" are true, while "000", "0.5", "-0" and "+-1" are false.
    const BoolCase cases[] = {
        {"YES", true},  {"yes", true},   {"True", true},   {"t", true},     {"1", true},
        {"9", true},    {"007", true},   {"  \t\nY", true}, {"-1", true},   {"+y", true},
        {"NO", false},  {"no", false},   {"false", false}, {"0", false},    {"000", false},
        {"", false},    {"   ", false},  {"0.5", false},   {"-0", false},   {"x1", false},
        {"+-1", false}, {" 0Y", true},   {"N1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ns::boolValue(c.text), c.expected) << '"' << c.text << '"';
}

// integer is the expected result of both integerValue and longLongValue, and int32 is the expected
// result of intValue.
struct IntegerCase {
    const char* text;
    std::int64_t integer;
    std::int32_t int32;
};

TEST(StringValue, integerReadingsStopAtTheFirstNonDigitAndSaturate) {
    constexpr auto i64max = std::numeric_limits<std::int64_t>::max();
    constexpr auto i64min = std::numeric_limits<std::int64_t>::min();
    constexpr auto i32max = std::numeric_limits<std::int32_t>::max();
    constexpr auto i32min = std::numeric_limits<std::int32_t>::min();
    // Parsing takes one sign and then digits up to the first non-digit, so "3.9" gives 3 and "- 5"
    // or "--5" gives 0. Values past a type's range clamp to its limit. For example, "2147483648"
    // fits in int64 but clamps to INT32_MAX for intValue, and anything past int64 clamps to its
    // max or min.
    const IntegerCase cases[] = {
        {"42", 42, 42},
        {"  -17abc", -17, -17},
        {"+8", 8, 8},
        {"07", 7, 7},
        {"1x", 1, 1},
        {"3.9", 3, 3},
        {"", 0, 0},
        {"abc", 0, 0},
        {"- 5", 0, 0},
        {"--5", 0, 0},
        {"2147483648", 2147483648LL, i32max},
        {"-2147483649", -2147483649LL, i32min},
        {"9223372036854775807", i64max, i32max},
        {"9223372036854775808", i64max, i32max},
        {"-9223372036854775808", i64min, i32min},
        {"-99999999999999999999999", i64min, i32min},
        {"123456789012345678901234567890", i64max, i32max},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ns::integerValue(c.text), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(ns::longLongValue(c.text), c.integer) << '"' << c.text << '"';
        EXPECT_EQ(ns::intValue(c.text), c.int32) << '"' << c.text << '"';
    }
}

struct RealCase {
    const char* text;
    double value;
};

TEST(StringValue, realReadingsTakeTheLeadingDecimalNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    // The reader takes an optional sign, digits, an optional fraction and an optional exponent. An
    // exponent with no digits is dropped, so "1e" and "1e+" give 1. inf, nan and hex forms read as
    // 0. ±1e400 overflows to ±infinity and 1e-400 underflows to 0. A zero mantissa stays 0 even
    // with a huge exponent.
    const RealCase cases[] = {
        {"9.3.2", 9.3},   {"10.0", 10},        {"8.4.1", 8.4},    {"  -2.5e3x", -2500},
        {".5", 0.5},      {"5.", 5},           {"1e", 1},         {"1e+", 1},
        {"2E-2", 0.02},   {"+7", 7},           {"", 0},           {"abc", 0},
        {".", 0},         {"-.e1", 0},         {"inf", 0},        {"nan", 0},
        {"0x1A", 0},      {"1e400", inf},      {"-1e400", -inf},  {"1e-400", 0},
        {"0.000e999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ns::doubleValue(c.text), c.value) << '"' << c.text << '"';
        // floatValue is expected to equal the double result rounded to float.
        EXPECT_EQ(ns::floatValue(c.text), static_cast<float>(c.value)) << '"' << c.text << '"';
    }
}

TEST(StringValue, floatValueOverflowsAtSinglePrecision) {
    // 1e39 is beyond float's maximum of about 3.4e38, so it becomes infinity at single precision
    // while staying finite as a double.
    EXPECT_EQ(ns::floatValue("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ns::floatValue("-1e39"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ns::floatValue("1e-50"), 0.0f);
    EXPECT_EQ(ns::doubleValue("1e39"), 1e39);
}

TEST(StringValue, readingsIgnoreADecimalCommaLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The returned name is copied because a later setlocale call may overwrite the buffer it
    // points to.
    const std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ(ns::doubleValue("9.3"), 9.3);
    // Under a comma-decimal locale, '.' still acts as the decimal point and the comma ends the
    // number, which gives 9.
    EXPECT_EQ(ns::doubleValue("9,3"), 9.0);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
