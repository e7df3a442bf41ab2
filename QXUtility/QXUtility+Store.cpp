/*
 * Builds the store review address and the price lookup from host settings, and edits settings
 * bundles. The price is fetched synchronously, or on a global queue with its result posted to the
 * main queue. addItems and deleteItemsWithTitles share editSpecifiers: it reads a property list,
 * swaps its "PreferenceSpecifiers" list for the edited one, logs the result and writes it to a
 * separate save path.
 */
#include "QXUtility/QXUtility+Store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>

#include "QXUtility/QXUtility+System.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringValue.h"
#include "platform/foundation/URLConnection.h"

namespace QXUtility {

namespace {

constexpr const char* kReviewPath = "/WebObjects/MZStore.woa/wa/viewContentsUserReviews";
constexpr const char* kSpecifiersKey = "PreferenceSpecifiers";

// A store host setting. It may carry its own scheme, so that a loopback stand-in can answer
// over plain HTTP; the store itself names only its host.
struct StoreHost {
    // Absent when the setting has no "://"; the caller then picks its own.
    std::optional<std::string> scheme;
    std::string authority;
};

std::optional<StoreHost> storeHost(const std::string& key) {
    auto value = ns::Settings::stringForKey(key);
    if (!value || value->empty()) return std::nullopt;
    const auto mark = value->find("://");
    if (mark == std::string::npos) return StoreHost{std::nullopt, *value};
    if (mark + 3 >= value->size()) return std::nullopt;
    return StoreHost{value->substr(0, mark), value->substr(mark + 3)};
}

// Identifiers are escaped, so no text can end the path or the query item it stands in.
std::string reviewAddress(const StoreHost& main, const StoreHost& second, const std::string& id) {
    // Versions from 7.0 up to but not including 7.1 get the short app address, and 8.0 and up get
    // the main host's review page. Everything else, below 7 or from 7.1 up to 8, uses the second
    // host. Each case uses the itms-apps scheme and ignores any scheme in the setting.
    const float v = iOSVersionValue();
    if (v >= 7.0f && v < 7.1f) return "itms-apps://" + main.authority + "/app/id" + id;
    if (v >= 8.0f)
        return "itms-apps://" + main.authority + kReviewPath + "?id=" + id +
               "&onlyLatestVersion=true&pageNumber=0&sortOrdering=1&type=Purple+Software";
    return "itms-apps://" + second.authority + kReviewPath + "?type=Purple+Software&id=" + id;
}

// Reads the settings file, lets the edit make the new entry list, logs and saves the result.
void editSpecifiers(const std::optional<std::string>& plistFile, const std::optional<std::string>& savePath,
                    sdk::Log& log, const std::function<ns::PlistValue::Array(const ns::PlistValue::Array&)>& edit) {
    // If either path is absent, nothing is read or written.
    if (!plistFile || !savePath) return;
    auto plist = ns::PropertyListSerialization::readFile(*plistFile);
    // An unreadable file, or a root that is not a dictionary, leaves the save path untouched.
    if (!plist || !plist->dictionary()) return;
    auto dictionary = *plist->dictionary();
    const ns::PlistValue* specifiers = plist->find(kSpecifiersKey);
    // A list of another kind is no settings bundle of ours; replacing it would lose it.
    if (specifiers && !specifiers->array()) return;
    // A missing key hands the edit an empty list, so adding items creates the key.
    dictionary[kSpecifiersKey] = edit(specifiers ? *specifiers->array() : ns::PlistValue::Array{});
    const ns::PlistValue result(std::move(dictionary));
    // The whole new property list is logged at the info flag before it is written.
    log.log(true, sdk::LogLevelAll, sdk::LogFlagInfo, 0, __FILE__, __func__, __LINE__, std::nullopt,
            ns::PropertyListSerialization::dataWithPropertyList(result));
    // The result goes to the save path; the source file changes only if both paths are the same.
    ns::PropertyListSerialization::writeFile(*savePath, result);
}

}  // namespace

std::optional<ns::URL> appStoreReviewURL(const AppIdentifier& appId) {
    const auto main = storeHost("STORE_HOST");
    const auto second = storeHost("STORE_SECOND_HOST");
    // Both hosts are required, even though each address uses only one of them.
    if (!main || !second) return std::nullopt;
    return ns::URL::URLWithString(reviewAddress(*main, *second, ns::percentEncodeQueryValue(appId.text())));
}

double priceFromReply(std::string_view body) {
    // With exceptions off, malformed text comes back as a discarded value instead of throwing.
    const auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return 0;
    const auto results = json.find("results");
    // Every failure gives 0, so a free app and a failed lookup cannot be told apart.
    if (results == json.end() || !results->is_array() || results->empty()) return 0;
    // Only the first result is read.
    const auto& first = results->front();
    if (!first.is_object()) return 0;
    const auto price = first.find("price");
    if (price == first.end()) return 0;
    if (price->is_number()) return price->get<double>();
    // A price sent as text is converted with doubleValue.
    if (price->is_string()) return ns::doubleValue(price->get<std::string>());
    return 0;
}

double retrievePriceOfApp(const AppIdentifier& appId) {
    const auto host = storeHost("STORE_HOST");
    if (!host) return 0;
    // The scheme defaults to https when the setting names only a host.
    const auto url = ns::URL::URLWithString(host->scheme.value_or("https") + "://" + host->authority +
                                            "/lookup?id=" + ns::percentEncodeQueryValue(appId.text()));
    if (!url) return 0;
    ns::URLRequest request{*url};
    // Caps the size of the reply body read for the lookup.
    request.maximumBodyBytes = kMaximumPriceReplyBytes;
    const auto reply = ns::URLConnection::sendSynchronousRequest(request);
    if (reply.error) return 0;
    return priceFromReply(reply.data);
}

void retrievePriceOfApp(const AppIdentifier& appId, std::function<void(double price)> completionBlock) {
    // Without a completion, no request is made.
    if (!completionBlock) return;
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [appId, completion = std::move(completionBlock)] {
        const double price = retrievePriceOfApp(appId);
        // The lookup blocks this global-queue thread; only the answer moves to the main queue.
        ns::dispatch::mainAsync([completion, price] { completion(price); });
    });
}

void addItems(const ns::PlistValue::Array& items, const std::optional<std::string>& plistFile,
              const std::optional<std::string>& savePath, sdk::Log& log) {
    editSpecifiers(plistFile, savePath, log, [&](const ns::PlistValue::Array& old) {
        // New items go first, in the order given, ahead of the old ones; duplicates are not
        // checked.
        ns::PlistValue::Array list = items;
        list.insert(list.end(), old.begin(), old.end());
        return list;
    });
}

void deleteItemsWithTitles(const std::vector<std::string>& titles, const std::optional<std::string>& plistFile,
                           const std::optional<std::string>& savePath, sdk::Log& log) {
    editSpecifiers(plistFile, savePath, log, [&](const ns::PlistValue::Array& old) {
        ns::PlistValue::Array list;
        for (const auto& entry : old) {
            // Entries without a string "Title" are always kept.
            const ns::PlistValue* title = entry.find("Title");
            const bool drop = title && title->string() &&
                              std::find(titles.begin(), titles.end(), *title->string()) != titles.end();
            if (!drop) list.push_back(entry);
        }
        return list;
    });
}

}  // namespace QXUtility
