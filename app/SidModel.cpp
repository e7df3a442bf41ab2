/*
 * Fills a SidModel from a JSON object through a static key table of its three text properties.
 * Keys outside the table go to setValueForUndefinedKey.
 */
#include "app/SidModel.h"

#include "app/KeyTable.h"

const KeyTable<SidModel>& SidModel::keyTable() {
    // As a function-local static, the table is built once, on first use, and that first
    // construction is thread-safe.
    static const KeyTable<SidModel> table = {
        {"imgsrc", &SidModel::imgsrc_},
        {"sid", &SidModel::sid_},
        {"title", &SidModel::title_},
    };
    return table;
}

void SidModel::setValuesForKeysWithDictionary(const nlohmann::json& dictionary) {
    KeyTable<SidModel>::forEachPair(dictionary, [this](const nlohmann::json& v, std::string_view k) { setValue(v, k); });
}

void SidModel::setValue(const nlohmann::json& value, std::string_view key) {
    if (!keyTable().set(*this, key, value)) setValueForUndefinedKey(value, key);
}
