#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace sdk {
class Interstitial;
class InterstitialDelegate;
}  // namespace sdk

// The ad helpers: making an interstitial, and the two online parameters that tune when
// interstitials are shown. Read on the main thread.
namespace QZHelper {

constexpr const char* kSecondsOfHomeInterstitialAdKey = "SecondsOfHomeInterstitialAd";
constexpr const char* kHowManyHitsForOneInterstitialAdKey = "HowManyHitsForOneInterstitialAd";

// A new interstitial for the unit, with the delegate, already loading a default request.
std::shared_ptr<sdk::Interstitial> createAndLoadInterstitialAdWithUnitId(
    const std::string& unitId, std::weak_ptr<sdk::InterstitialDelegate> delegate);

// The online "SecondsOfHomeInterstitialAd" read as an integer; 0 when absent.
std::int64_t secondsOfShowHomeInterstitialAdAfterLaunch();

// The online "HowManyHitsForOneInterstitialAd" read as an integer; the default when absent.
std::int64_t howManyHitsForOneInterstitialAd(std::int64_t defaultValue);

}  // namespace QZHelper
