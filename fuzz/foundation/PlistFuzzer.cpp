#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <plist/plist.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/PlistValue.h"
#include "platform/foundation/PropertyListNesting.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/PropertyListTexts.h"
#include "tests/support/BinaryPlistBuilder.h"

// Bytes read as a store's file: the keychain, the preferences and the media library each read a
// property list, check its shape and, once it has loaded, write it back in full with their next
// change. Nothing a file holds may crash the reading, and what loaded must write back into a
// file that loads again with the same texts, or every later launch would trip over it. The
// nesting check that runs before libplist is held against libplist's own reading.

namespace {

using ns::PlistValue;
using ns::PropertyListSerialization;
using Format = PropertyListSerialization::Format;

// Texts, keys, data and the shape must survive; numbers and dates may round.
bool sameTexts(const PlistValue& a, const PlistValue& b) {
    if (a.string() || b.string()) return a.string() && b.string() && *a.string() == *b.string();
    if (a.data() || b.data()) return a.data() && b.data() && *a.data() == *b.data();
    if (a.array() || b.array()) {
        if (!a.array() || !b.array() || a.array()->size() != b.array()->size()) return false;
        for (std::size_t i = 0; i < a.array()->size(); ++i)
            if (!sameTexts((*a.array())[i], (*b.array())[i])) return false;
        return true;
    }
    if (a.dictionary() || b.dictionary()) {
        if (!a.dictionary() || !b.dictionary() || a.dictionary()->size() != b.dictionary()->size()) return false;
        for (const auto& [key, value] : *a.dictionary()) {
            const PlistValue* other = b.find(key);
            if (!other || !sameTexts(value, *other)) return false;
        }
        return true;
    }
    return a.isNumber() == b.isNumber() && a.isDate() == b.isDate();
}

void writtenBackLoadsAgain(const PlistValue& loaded, Format format) {
    const auto bytes = PropertyListSerialization::dataWithPropertyList(loaded, format);
    if (!bytes) std::abort();  // a store could not save what it loaded
    const auto again = PropertyListSerialization::propertyListWithData(*bytes);
    if (!again || !sameTexts(loaded, *again)) std::abort();
}

// The check that runs before libplist reads a file must let nothing through that libplist
// builds deeper than the limit: measured on libplist's own tree, with a path of our own.
void nestingCheckHolds(std::string_view bytes) {
    constexpr int limit = PropertyListSerialization::kMaximumNesting;
    if (bytes.size() > UINT32_MAX || !ns::propertyListTextsAreClean(bytes) || !ns::propertyListNestingIsWithin(bytes, limit))
        return;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root) return;
    std::vector<std::pair<plist_t, int>> path = {{root, 1}};
    while (!path.empty()) {
        const auto [node, depth] = path.back();
        path.pop_back();
        const plist_type type = plist_get_node_type(node);
        if (type != PLIST_ARRAY && type != PLIST_DICT) continue;
        if (depth > limit) std::abort();  // the check let a deeper file through
        if (type == PLIST_ARRAY) {
            for (std::uint32_t i = 0; i < plist_array_get_size(node); ++i)
                path.emplace_back(plist_array_get_item(node, i), depth + 1);
            continue;
        }
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (plist_t item = nullptr;;) {
            plist_dict_next_item(node, it, nullptr, &item);
            if (!item) break;
            path.emplace_back(item, depth + 1);
        }
        std::free(it);
    }
    plist_free(root);
}

std::string xmlArrays(int levels) {
    std::string text = "<?xml version=\"1.0\"?><plist>";
    for (int i = 0; i < levels; ++i) text += "<array>";
    for (int i = 0; i < levels; ++i) text += "</array>";
    return text + "</plist>";
}

// Seeds made by code at start-up, since only short text seeds are committed: what the stores
// write (a large key count too), texts that libplist would cut or abort on, and nesting past
// the limit, deep or shared.
std::vector<std::string> generatedSeeds() {
    namespace bplist = testsupport::bplist;
    using std::literals::string_view_literals::operator""sv;
    const PlistValue preferences(PlistValue::Dictionary{
        {"intro", PlistValue(true)}, {"launches", PlistValue(std::int64_t{12})}, {"ratio", PlistValue(0.25)},
        {"title", PlistValue("视频 \xf0\x9f\x98\x80")}, {"when", PlistValue(PlistValue::Date{1.7e9})},
        {"list", PlistValue(PlistValue::Array{PlistValue("a"), PlistValue(PlistValue::Data{0, 255})})}});
    std::vector<std::string> seeds = {
        bplist::oneEntry(bplist::utf16Text(u"k\0y"sv), bplist::asciiText("v")),
        bplist::oneEntry(bplist::asciiText("k"), bplist::utf16Text(u"v\xd800"sv)),
        bplist::oneEntry(bplist::asciiText(std::string("k\0y", 3)), bplist::asciiText("v")),
    };
    if (auto bytes = PropertyListSerialization::dataWithPropertyList(preferences, Format::Binary)) seeds.push_back(*bytes);
    PlistValue::Dictionary many;
    for (int i = 0; i < 1500; ++i) many.emplace("k" + std::to_string(i), PlistValue(std::int64_t{i}));
    if (auto bytes = PropertyListSerialization::dataWithPropertyList(PlistValue(many), Format::Binary)) seeds.push_back(*bytes);
    constexpr int limit = PropertyListSerialization::kMaximumNesting;
    for (std::string nested : {bplist::nestedArrays(limit), bplist::nestedArrays(limit + 1), bplist::nestedArrays(3000),
                               bplist::nestedArrays(40, 2), xmlArrays(limit + 1), xmlArrays(4000)})
        seeds.push_back(std::move(nested));
    return seeds;
}

}  // namespace

// The first directory on the command line is the corpus that new inputs go to; the seeds join it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = (*argv)[i];
        if (arg.empty() || arg[0] == '-') continue;
        struct stat st {};
        if (::stat(arg.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return 0;
        const auto seeds = generatedSeeds();
        for (std::size_t n = 0; n < seeds.size(); ++n)
            ns::FileManager::writeAtomically(arg + "/generated-" + std::to_string(n) + ".plist", seeds[n]);
        return 0;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    nestingCheckHolds(bytes);
    const auto loaded = PropertyListSerialization::propertyListWithData(bytes);
    if (!loaded) return 0;
    // Whatever loads is something a store can hold and save.
    if (loaded->isNone() || !PropertyListSerialization::isValidPropertyList(*loaded)) std::abort();
    writtenBackLoadsAgain(*loaded, Format::Binary);
    writtenBackLoadsAgain(*loaded, Format::Xml);
    return 0;
}
