#include "platform/foundation/PropertyListSerialization.h"

#include <cstdlib>
#include <limits>
#include <memory>
#include <plist/plist.h>

#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListNesting.h"
#include "platform/foundation/PropertyListTexts.h"
#include "platform/foundation/TextEncoding.h"

namespace ns {

namespace {

struct PlistFree {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// What a text of ours can hold: UTF-8 without NUL, which every reader and both file forms keep
// as it is. (libplist cuts a text at a NUL, and its text getters abort on one.)
bool isRepresentableText(std::string_view text) {
    return text.find('\0') == std::string_view::npos && isValidUtf8(text);
}

std::optional<PlistValue> fromNode(plist_t node, int depth);

std::optional<PlistValue> fromDict(plist_t node, int depth) {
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
        auto value = fromNode(item, depth);
        ok = key && value && isRepresentableText(key);
        if (ok) dict[key] = std::move(*value);
        std::free(key);
    }
    std::free(it);
    if (!ok) return std::nullopt;
    return PlistValue(std::move(dict));
}

std::optional<PlistValue> fromArray(plist_t node, int depth) {
    PlistValue::Array arr;
    const uint32_t n = plist_array_get_size(node);
    for (uint32_t i = 0; i < n; ++i) {
        auto item = fromNode(plist_array_get_item(node, i), depth);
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
        return PlistValue(PlistValue::Date{bplist::kReferenceDateSince1970 + sec + usec / 1e6});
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

// `depth` counts the containers above the node. The files were checked before libplist read
// them; this keeps the recursion bounded whatever a reader let through.
std::optional<PlistValue> fromNode(plist_t node, int depth) {
    const plist_type type = plist_get_node_type(node);
    if ((type == PLIST_DICT || type == PLIST_ARRAY) && depth >= PropertyListSerialization::kMaximumNesting)
        return std::nullopt;
    switch (type) {
    case PLIST_DICT:
        return fromDict(node, depth + 1);
    case PLIST_ARRAY:
        return fromArray(node, depth + 1);
    default:
        return fromScalar(node);
    }
}

bool isValidBelow(const PlistValue& value, int depth) {
    if (const auto* text = value.string()) return isRepresentableText(*text);
    if ((value.array() || value.dictionary()) && depth >= PropertyListSerialization::kMaximumNesting) return false;
    if (const auto* array = value.array()) {
        for (const auto& item : *array)
            if (!isValidBelow(item, depth + 1)) return false;
    }
    if (const auto* dict = value.dictionary()) {
        for (const auto& [key, item] : *dict)
            if (!isRepresentableText(key) || !isValidBelow(item, depth + 1)) return false;
    }
    return true;
}

std::optional<std::string> toXml(const std::string& binary) {
    plist_t root = nullptr;
    plist_from_bin(binary.data(), static_cast<uint32_t>(binary.size()), &root);
    if (!root) return std::nullopt;
    PlistPtr owner(root);
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_xml(root, &out, &len);
    if (!out) return std::nullopt;
    std::string bytes(out, len);
    plist_to_xml_free(out);
    return bytes;
}

}  // namespace

std::optional<PlistValue> PropertyListSerialization::propertyListWithData(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    // Texts and nesting are checked in the file before libplist reads it: some texts would abort
    // it, deep or shared nesting overflow its stack or keep it busy for years.
    if (!propertyListTextsAreClean(bytes) || !propertyListNestingIsWithin(bytes, kMaximumNesting)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    PlistPtr owner(root);
    return fromNode(root, 0);
}

bool PropertyListSerialization::isValidPropertyList(const PlistValue& value) { return isValidBelow(value, 0); }

// Written by our own binary writer, in one pass; the XML form is libplist's reading of that
// file written out again, so that libplist never builds a dictionary key by key.
std::optional<std::string> PropertyListSerialization::dataWithPropertyList(const PlistValue& value, Format format) {
    if (value.isNone() || !isValidPropertyList(value)) return std::nullopt;
    std::string binary = bplist::write(value);
    if (binary.size() > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    if (format == Format::Binary) return binary;
    return toXml(binary);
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
