/*
 * Keeps the process-wide analytics service and its online parameters. The shared instance is
 * guarded by a file-level mutex, and the start values by the instance's own mutex. Parameters are
 * fetched in the background from the endpoint setting, parsed into a dictionary of texts, and
 * written to user defaults. getConfigParams reads them back from there, and nothing is held in
 * memory between a refresh and a read.
 */
#include "platform/sdk/analytics/Analytics.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Console.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLConnection.h"
#include "platform/foundation/UserDefaults.h"

namespace sdk {

namespace {

std::mutex sharedMutex;
std::shared_ptr<Analytics> sharedAnalytics;

// Runs on a global queue. It returns without writing on a transport error, on any status outside
// 200 to 299, or on a body that is not a JSON object, so the stored set from the last good fetch
// stays.
void fetchOnlineConfig(const ns::URL& url, const std::shared_ptr<ns::UserDefaults>& defaults) {
    ns::URLRequest request{url};
    // Caps the reply body at 64 KiB.
    request.maximumBodyBytes = Analytics::kMaximumParametersBytes;
    ns::URLReply reply = ns::URLConnection::sendSynchronousRequest(request);
    if (reply.error || reply.statusCode < 200 || reply.statusCode >= 300) return;
    auto params = Analytics::parseOnlineConfig(reply.data);
    if (!params) return;
    // Replaces the whole stored set, so a parameter missing from the new reply is gone afterwards.
    defaults->setObject(ns::PlistValue(std::move(*params)), Analytics::kOnlineConfigDefaultsKey);
}

}  // namespace

std::optional<ns::PlistValue::Dictionary> Analytics::parseOnlineConfig(std::string_view body) {
    // Uses the non-throwing parse, so bad JSON yields a discarded value instead of an exception.
    // For example, "[1]" parses, but it is not an object, so the result is nothing.
    auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    ns::PlistValue::Dictionary params;
    for (const auto& [key, value] : json.items()) {
        // Numbers, booleans and nested values are skipped silently, without a console line.
        if (!value.is_string()) continue;
        auto text = value.get<std::string>();
        // The preferences cannot keep a NUL, and one such parameter would make the whole set
        // unstorable: it alone is left out.
        if (key.find('\0') != std::string::npos || text.find('\0') != std::string::npos) {
            ns::Console::log("Online parameter " + ns::Console::quoted(key) + " is left out: its name or value holds a NUL");
            continue;
        }
        params.emplace(key, std::move(text));
    }
    return params;
}

// Creates the instance lazily on the first call. After setShared(nullptr), the next call creates a
// fresh one.
std::shared_ptr<Analytics> Analytics::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedAnalytics) sharedAnalytics = std::make_shared<Analytics>();
    return sharedAnalytics;
}

void Analytics::setShared(std::shared_ptr<Analytics> analytics) {
    std::lock_guard lock(sharedMutex);
    sharedAnalytics = std::move(analytics);
}

void Analytics::startWithAppkey(const std::string& appKey, int reportPolicy,
                                const std::optional<std::string>& channelId) {
    std::lock_guard lock(mutex_);
    appKey_ = appKey;
    reportPolicy_ = reportPolicy;
    channelId_ = channelId;
}

void Analytics::updateOnlineConfig() {
    auto endpoint = ns::Settings::stringForKey(kEndpointSetting);
    auto url = endpoint ? ns::URL::URLWithString(*endpoint) : std::nullopt;
    // Without the setting, with an address that does not parse, or with one that has no host, no
    // fetch is made.
    if (!url || !url->host()) return;
    // The store is picked here, on the caller's thread, so the fetch writes to the container
    // that was current when it was asked for.
    auto defaults = ns::UserDefaults::standardUserDefaults();
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default,
                              [url = *url, defaults] { fetchOnlineConfig(url, defaults); });
}

std::optional<std::string> Analytics::getConfigParams(const std::string& key) const {
    auto params = ns::UserDefaults::standardUserDefaults()->dictionaryForKey(kOnlineConfigDefaultsKey);
    if (!params) return std::nullopt;
    auto it = params->find(key);
    // A stored value that is not a text counts as absent.
    if (it == params->end() || !it->second.string()) return std::nullopt;
    return *it->second.string();
}

std::optional<std::string> Analytics::appKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

int Analytics::reportPolicy() const {
    std::lock_guard lock(mutex_);
    return reportPolicy_;
}

std::optional<std::string> Analytics::channelId() const {
    std::lock_guard lock(mutex_);
    return channelId_;
}

}  // namespace sdk
