#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

namespace feedserver {

// Look-ups both ways in a table of values and the names the command line and tests use.
template <typename Value, std::size_t N>
using NameTable = std::array<std::pair<Value, std::string_view>, N>;

template <typename Value, std::size_t N>
std::optional<Value> valueNamed(const NameTable<Value, N>& table, std::string_view name) {
    for (const auto& [value, text] : table)
        if (text == name) return value;
    return std::nullopt;
}

// The first entry's name stands for a value the table lacks.
template <typename Value, std::size_t N>
std::string_view nameOf(const NameTable<Value, N>& table, Value value) {
    for (const auto& [v, text] : table)
        if (v == value) return text;
    return table[0].second;
}

}  // namespace feedserver
