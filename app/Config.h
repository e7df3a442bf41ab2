#pragma once

#include <memory>
#include <string>

#include "platform/foundation/PlistValue.h"

// The app's fixed identifiers. The bundle identifier comes from the bundle's information; the
// store identifier, the analytics key and the ad unit identifiers are deployment settings
// (Settings.plist, each overridable by CLIPVORA_<KEY>) with built-in defaults of the right form.
// Used from the main thread only.
class Config {
public:
    static constexpr const char* kAppIdSetting = "APP_ID";
    static constexpr const char* kAnalyticsAppKeySetting = "ANALYTICS_APP_KEY";
    static constexpr const char* kAdUnitIdBannerSetting = "AD_UNIT_ID_BANNER";
    static constexpr const char* kAdUnitIdInterstitialSetting = "AD_UNIT_ID_INTERSTITIAL";

    // The shared instance, made on first use and kept until the process ends.
    static std::shared_ptr<Config> d();
    // A new instance, read from the bundle and the settings as they are now.
    static std::shared_ptr<Config> init();

    // The bundle information value for the key as it is stored, of whatever kind; the text ""
    // when the key is missing.
    ns::PlistValue crs(const std::string& key) const;
    // The bundle information value read as a boolean; false when the key is missing.
    bool crb(const std::string& key) const;

    // What crs gives for "CFBundleIdentifier": text in any bundle of ours, but not checked.
    const ns::PlistValue& bundleId() const { return bundleId_; }
    void setBundleId(ns::PlistValue value) { bundleId_ = std::move(value); }
    const std::string& appId() const { return appId_; }
    void setAppId(std::string value) { appId_ = std::move(value); }
    const std::string& analyticsAppKey() const { return analyticsAppKey_; }
    void setAnalyticsAppKey(std::string value) { analyticsAppKey_ = std::move(value); }
    const std::string& adUnitIdBanner() const { return adUnitIdBanner_; }
    void setAdUnitIdBanner(std::string value) { adUnitIdBanner_ = std::move(value); }
    const std::string& adUnitIdInterstitial() const { return adUnitIdInterstitial_; }
    void setAdUnitIdInterstitial(std::string value) { adUnitIdInterstitial_ = std::move(value); }

private:
    Config() = default;

    ns::PlistValue bundleId_;
    std::string appId_;
    std::string analyticsAppKey_;
    std::string adUnitIdBanner_;
    std::string adUnitIdInterstitial_;
};
