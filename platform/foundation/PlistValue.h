#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ns {

// One value of a property list: what the bundle's information file, the settings file and the
// user defaults hold. A default-constructed value is "nothing" (no object).
class PlistValue {
public:
    // A point in time, kept as seconds since 1970-01-01 00:00 UTC.
    struct Date {
        double secondsSince1970 = 0;
        bool operator==(const Date&) const = default;
    };
    using Data = std::vector<std::uint8_t>;
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;

    PlistValue() = default;
    PlistValue(const char* s) : v_(std::string(s ? s : "")) {}
    PlistValue(std::string s) : v_(std::move(s)) {}
    PlistValue(std::int64_t i) : v_(i) {}
    PlistValue(int i) : v_(static_cast<std::int64_t>(i)) {}
    PlistValue(double d) : v_(d) {}
    PlistValue(bool b) : v_(b) {}
    PlistValue(Date d) : v_(d) {}
    PlistValue(Data d) : v_(std::move(d)) {}
    PlistValue(Array a) : v_(std::move(a)) {}
    PlistValue(Dictionary d) : v_(std::move(d)) {}

    bool isNone() const { return std::holds_alternative<std::monostate>(v_); }
    bool isString() const { return std::holds_alternative<std::string>(v_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }
    // Integers, reals and booleans are the phone's number objects.
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isDate() const { return std::holds_alternative<Date>(v_); }
    bool isData() const { return std::holds_alternative<Data>(v_); }
    bool isArray() const { return std::holds_alternative<Array>(v_); }
    bool isDictionary() const { return std::holds_alternative<Dictionary>(v_); }

    // Each answers nothing when the value holds another kind.
    const std::string* string() const { return std::get_if<std::string>(&v_); }
    const Date* date() const { return std::get_if<Date>(&v_); }
    const Data* data() const { return std::get_if<Data>(&v_); }
    const Array* array() const { return std::get_if<Array>(&v_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&v_); }
    // For a store changing one key of a large dictionary in place, instead of copying it.
    Dictionary* dictionary() { return std::get_if<Dictionary>(&v_); }
    std::optional<std::int64_t> integer() const;
    std::optional<double> real() const;
    std::optional<bool> boolean() const;

    // The value under a key when this is a dictionary holding it, else nothing.
    const PlistValue* find(const std::string& key) const;

    bool operator==(const PlistValue&) const = default;

private:
    std::variant<std::monostate, std::string, std::int64_t, double, bool, Date, Data, Array, Dictionary> v_;
};

}  // namespace ns
