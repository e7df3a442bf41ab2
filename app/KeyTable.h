#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/KeyValueCoding.h"

// The property names a record answers to and where each value goes: the part of key-value
// coding the feed's records use. A key no entry names is the record's undefined key.
template <typename Record>
class KeyTable {
public:
    using Text = std::optional<std::string> Record::*;
    using Integer = std::int64_t Record::*;
    struct Entry {
        std::string_view key;
        std::variant<Text, Integer> field;
    };

    KeyTable(std::initializer_list<Entry> entries) : entries_(entries) {}

    // Converts the value for the named property and stores it; false when no property has the key.
    bool set(Record& record, std::string_view key, const nlohmann::json& value) const {
        for (const Entry& e : entries_) {
            if (e.key != key) continue;
            if (auto text = std::get_if<Text>(&e.field)) record.*(*text) = KeyValueCoding::textValue(value);
            else record.*std::get<Integer>(e.field) = KeyValueCoding::integerValue(value);
            return true;
        }
        return false;
    }

    // Every key-value pair of a JSON object, in turn; anything but an object sets nothing.
    template <typename SetValue>
    static void forEachPair(const nlohmann::json& dictionary, SetValue setValue) {
        if (!dictionary.is_object()) return;
        for (const auto& [key, value] : dictionary.items()) setValue(value, key);
    }

private:
    std::vector<Entry> entries_;
};
