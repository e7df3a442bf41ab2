/*
 * Converts one JSON value into what a record property holds, either optional text or a 64-bit
 * integer, choosing the conversion by the value's JSON kind. Strings pass through as text or go to
 * ns::integerValue. Signed and unsigned integers are written as decimal text or clamped into the
 * signed range. Floats are written in their shortest form or truncated with saturation, which is
 * all the two anonymous-namespace helpers are for.
 */
#include "app/KeyValueCoding.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/foundation/StringValue.h"

namespace {

std::int64_t truncated(double d) {
    // NaN reads 0, and anything at or past ±2^63 saturates, so the final cast only sees values in
    // range: 1e19 gives INT64_MAX and -2.9 truncates to -2.
    constexpr double kTop = 9223372036854775808.0;  // 2^63, the first double past the range
    if (std::isnan(d)) return 0;
    if (d >= kTop) return std::numeric_limits<std::int64_t>::max();
    if (d < -kTop) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::string shortestText(double d) {
    char buf[32];
    // With no format given, to_chars writes the shortest text that reads back to the same double,
    // so 0.1 gives "0.1". Any double fits in 32 characters.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

std::optional<std::string> KeyValueCoding::textValue(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return value.get_ref<const std::string&>();
    case nlohmann::json::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return shortestText(value.get<double>());
    default:
        return std::nullopt;
    }
}

std::int64_t KeyValueCoding::integerValue(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return ns::integerValue(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::number_integer:
        return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        const std::uint64_t u = value.get<std::uint64_t>();
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // An unsigned value above INT64_MAX, such as 2^64-1, saturates to INT64_MAX instead of
        // wrapping to a negative number.
        return u > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    case nlohmann::json::value_t::number_float:
        return truncated(value.get<double>());
    default:
        return 0;
    }
}
