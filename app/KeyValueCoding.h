#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

// How a JSON value lands in a record's property, the way key-value coding converts it, made
// safe for values of the wrong type: the feed's records never hold a value their type cannot.
class KeyValueCoding {
public:
    // A text property: a string as it is; a number as its decimal text ("125", "1.5"); null and
    // every other kind of value leave it absent.
    static std::optional<std::string> textValue(const nlohmann::json& value);
    // An integer property: a number, truncated toward zero and held to the 64-bit range; text by
    // its leading decimal number ("42", "7 views" reads 7); anything else, null included, is 0.
    static std::int64_t integerValue(const nlohmann::json& value);
};
