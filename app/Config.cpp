#include "app/Config.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/StringValue.h"

namespace {

// Built-in values for a deployment whose settings name none: a ten-digit store identifier, a
// 24-character hexadecimal key, and ad units of one publisher in the ad network's form.
constexpr const char* kDefaultAppId = "1043217765";
constexpr const char* kDefaultAnalyticsAppKey = "5a1f0c3e9b7d2468ace13579";
constexpr const char* kDefaultAdUnitIdBanner = "ca-app-pub-7305612948365210/4219875630";
constexpr const char* kDefaultAdUnitIdInterstitial = "ca-app-pub-7305612948365210/8861429357";

std::string setting(const char* key, const char* fallback) {
    auto value = ns::Settings::stringForKey(key);
    return value && !value->empty() ? *value : fallback;
}

}  // namespace

std::shared_ptr<Config> Config::d() {
    // Main thread only, so no lock, as on the phone.
    // Never released, as on the phone.
    static auto* shared = new std::shared_ptr<Config>();
    if (!*shared) *shared = init();
    return *shared;
}

std::shared_ptr<Config> Config::init() {
    std::shared_ptr<Config> config(new Config());
    config->setBundleId(config->crs("CFBundleIdentifier"));
    config->setAppId(setting(kAppIdSetting, kDefaultAppId));
    config->setAnalyticsAppKey(setting(kAnalyticsAppKeySetting, kDefaultAnalyticsAppKey));
    config->setAdUnitIdBanner(setting(kAdUnitIdBannerSetting, kDefaultAdUnitIdBanner));
    config->setAdUnitIdInterstitial(setting(kAdUnitIdInterstitialSetting, kDefaultAdUnitIdInterstitial));
    return config;
}

ns::PlistValue Config::crs(const std::string& key) const {
    auto value = ns::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value ? *value : ns::PlistValue("");
}

bool Config::crb(const std::string& key) const {
    auto value = ns::Bundle::mainBundle()->objectForInfoDictionaryKey(key);
    if (!value) return false;
    if (const std::string* text = value->string()) return ns::boolValue(*text);
    return value->boolean().value_or(false);
}
