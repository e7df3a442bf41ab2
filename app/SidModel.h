/*
 * Declares the record for one entry of the second list. Its properties are optional text, so a
 * missing key stays distinct from an empty string. Filling goes through
 * setValuesForKeysWithDictionary, which hands pairs to setValue.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// Only declared here; keyTable is defined in SidModel.cpp, which includes KeyTable.h.
template <typename Record>
class KeyTable;

// One entry of the reply's second list: an image address, an identifier and a title.
class SidModel {
public:
    void setValuesForKeysWithDictionary(const nlohmann::json& dictionary);
    // A key that keyTable knows is stored in its field; any other key goes to
    // setValueForUndefinedKey.
    void setValue(const nlohmann::json& value, std::string_view key);
    // Unknown keys are dropped.
    void setValueForUndefinedKey(const nlohmann::json& value, std::string_view key) {}

    const std::optional<std::string>& imgsrc() const { return imgsrc_; }
    void setImgsrc(std::optional<std::string> v) { imgsrc_ = std::move(v); }
    const std::optional<std::string>& sid() const { return sid_; }
    void setSid(std::optional<std::string> v) { sid_ = std::move(v); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> v) { title_ = std::move(v); }

private:
    // Shared by every SidModel and built on the first call.
    static const KeyTable<SidModel>& keyTable();

    std::optional<std::string> imgsrc_;
    std::optional<std::string> sid_;
    std::optional<std::string> title_;
};
