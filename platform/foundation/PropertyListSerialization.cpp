#include "platform/foundation/PropertyListSerialization.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListTexts.h"
#include "platform/foundation/TextEncoding.h"

namespace ns {

namespace {

// libplist counts dates from 2001-01-01, the phone's reference date.
constexpr double kReferenceDateSince1970 = 978307200.0;

struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// What a text of ours can hold: UTF-8 without NUL, which every reader and both file forms keep
// as it is. (libplist cuts a text at a NUL, and its text getters abort on one.)
bool isRepresentableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

std::optional<PlistValue> fromNode(plist_t node);

std::optional<PlistValue> fromDict(plist_t node) {
    PlistValue::Dictionary dict;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    bool ok = true;
    while (ok) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
            std::free(key);
            break;
        }
        auto value = fromNode(item);
        ok = key && value && isRepresentableText(key);
        if (ok) dict[key] = std::move(*value);
        std::free(key);
    }
    std::free(it);
    if (!ok) return std::nullopt;
    return PlistValue(std::move(dict));
}

std::optional<PlistValue> fromArray(plist_t node) {
    PlistValue::Array arr;
    const uint32_t n = plist_array_get_size(node);
    for (uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i));
        if (!item) return std::nullopt;
        arr.push_back(std::move(*item));
    }
    return PlistValue(std::move(arr));
}

std::optional<PlistValue> fromScalar(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        return PlistValue(b != 0);
    }
    case PLIST_UINT:
    case PLIST_UID: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // libplist keeps negative integers in two's complement.
        return PlistValue(static_cast<std::int64_t>(u));
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return PlistValue(d);
    }
    case PLIST_STRING: {
        // The pointer-and-length getter sees a NUL that the other getters would cut or abort on.
        uint64_t len = 0;
        const char* p = plist_get_string_ptr(node, &len);
        std::string text(p ? p : "", p ? len : 0);
        if (!isRepresentableText(text)) return std::nullopt;
        return PlistValue(std::move(text));
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return PlistValue(PlistValue::Date{kReferenceDateSince1970 + sec + usec / 1e6});
    }
    case PLIST_DATA: {
        uint64_t len = 0;
        const char* p = plist_get_data_ptr(node, &len);
        return PlistValue(PlistValue::Data(p, p + (p ? len : 0)));
    }
    default:
        // A key outside a dictionary's key position, or a node of no kind: no property list.
        return std::nullopt;
    }
}

std::optional<PlistValue> fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_DICT:
        return fromDict(node);
    case PLIST_ARRAY:
        return fromArray(node);
    default:
        return fromScalar(node);
    }
}

plist_t toDate(double secondsSince1970) {
    double rel = secondsSince1970 - kReferenceDateSince1970;
    // The file form holds 32-bit seconds; clamp what falls outside instead of wrapping.
    constexpr double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    if (!(rel >= lo)) rel = lo;
    if (rel > hi) rel = hi;
    double whole = rel < 0 ? -static_cast<double>(static_cast<int64_t>(-rel)) : static_cast<double>(static_cast<int64_t>(rel));
    auto usec = static_cast<int32_t>((rel - whole) * 1e6);
    return plist_new_date(static_cast<int32_t>(whole), usec);
}

plist_t toNode(const PlistValue& v) {
    if (auto s = v.string()) return plist_new_string(s->c_str());
    if (v.isBool()) return plist_new_bool(*v.boolean() ? 1 : 0);
    if (v.isInteger()) return plist_new_uint(static_cast<uint64_t>(*v.integer()));
    if (v.isReal()) return plist_new_real(*v.real());
    if (auto d = v.date()) return toDate(d->secondsSince1970);
    if (auto d = v.data()) return plist_new_data(reinterpret_cast<const char*>(d->data()), d->size());
    if (auto a = v.array()) {
        plist_t arr = plist_new_array();
        for (const auto& item : *a)
            if (plist_t n = toNode(item)) plist_array_append_item(arr, n);
        return arr;
    }
    if (auto d = v.dictionary()) {
        plist_t dict = plist_new_dict();
        for (const auto& [key, item] : *d)
            if (plist_t n = toNode(item)) plist_dict_set_item(dict, key.c_str(), n);
        return dict;
    }
    return nullptr;
}

}  // namespace

std::optional<PlistValue> PropertyListSerialization::propertyListWithData(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    // Texts are checked in the file before libplist reads it: some of them would abort it.
    if (!propertyListTextsAreClean(bytes)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    PlistPtr owner(root);
    return fromNode(root);
}

bool PropertyListSerialization::isValidPropertyList(const PlistValue& value) {
    if (const auto* text = value.string()) return isRepresentableText(*text);
    if (const auto* array = value.array()) {
        for (const auto& item : *array)
            if (!isValidPropertyList(item)) return false;
    }
    if (const auto* dict = value.dictionary()) {
        for (const auto& [key, item] : *dict)
            if (!isRepresentableText(key) || !isValidPropertyList(item)) return false;
    }
    return true;
}

std::optional<std::string> PropertyListSerialization::dataWithPropertyList(const PlistValue& value, Format format) {
    if (!isValidPropertyList(value)) return std::nullopt;
    PlistPtr root(toNode(value));
    if (!root) return std::nullopt;
    char* out = nullptr;
    uint32_t len = 0;
    if (format == Format::Binary) {
        plist_to_bin(root.get(), &out, &len);
    } else {
        plist_to_xml(root.get(), &out, &len);
    }
    if (!out) return std::nullopt;
    std::string bytes(out, len);
    if (format == Format::Binary) {
        plist_to_bin_free(out);
    } else {
        plist_to_xml_free(out);
    }
    return bytes;
}

std::optional<PlistValue> PropertyListSerialization::readFile(const std::string& path) {
    auto bytes = FileManager::contentsAtPath(path);
    if (!bytes) return std::nullopt;
    return propertyListWithData(*bytes);
}

bool PropertyListSerialization::writeFile(const std::string& path, const PlistValue& value, mode_t mode,
                                          Format format) {
    auto bytes = dataWithPropertyList(value, format);
    return bytes && FileManager::writeAtomically(path, *bytes, mode);
}

}  // namespace ns
