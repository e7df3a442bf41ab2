#pragma once

#include <string>

#include <nlohmann/json.hpp>

// Operations the library adds to dictionaries.
namespace QXCategories {

// The dictionary as compact JSON text. The empty text when it is no dictionary or holds a value
// JSON cannot carry (a number that is not finite). Text that is not valid UTF-8 comes out with
// replacement characters.
std::string toJSONString(const nlohmann::json& dictionary);

}  // namespace QXCategories
