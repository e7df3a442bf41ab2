/*
 * Builds interstitial ads and reads the two online ad parameters as integers from the analytics
 * SDK's config. Either parameter falls back to a default when there is no analytics instance or
 * the key has no value.
 */
#include "app/QZHelper.h"

#include <optional>

#include "platform/foundation/StringValue.h"
#include "platform/sdk/ads/AdRequest.h"
#include "platform/sdk/ads/Interstitial.h"
#include "platform/sdk/analytics/Analytics.h"

namespace QZHelper {
namespace {

std::optional<std::int64_t> onlineInteger(const char* key) {
    const auto analytics = sdk::Analytics::shared();
    // Without a shared analytics instance the lookup is skipped and the parameter counts as
    // absent, so callers get their fallback.
    const auto text = analytics ? analytics->getConfigParams(key) : std::nullopt;
    if (!text) return std::nullopt;
    // Present text is always converted, so a non-numeric value yields whatever ns::integerValue
    // returns, not the caller's fallback.
    return ns::integerValue(*text);
}

}  // namespace

std::shared_ptr<sdk::Interstitial> createAndLoadInterstitialAdWithUnitId(
    const std::string& unitId, std::weak_ptr<sdk::InterstitialDelegate> delegate) {
    auto interstitial = sdk::Interstitial::initWithAdUnitID(unitId);
    interstitial->setDelegate(std::move(delegate));
    // Loading starts before the ad is returned, so readiness must be checked when the ad is shown.
    interstitial->loadRequest(sdk::AdRequest::request());
    return interstitial;
}

std::int64_t secondsOfShowHomeInterstitialAdAfterLaunch() {
    return onlineInteger(kSecondsOfHomeInterstitialAdKey).value_or(0);
}

std::int64_t howManyHitsForOneInterstitialAd(std::int64_t defaultValue) {
    return onlineInteger(kHowManyHitsForOneInterstitialAdKey).value_or(defaultValue);
}

}  // namespace QZHelper
