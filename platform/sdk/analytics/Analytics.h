#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PlistValue.h"

namespace sdk {

// How the analytics service sends its reports; the app only passes the value through.
enum ReportPolicy : int {
    REALTIME = 0,
    BATCH = 1,  // the policy of a start with a key alone
};

// The usage-analytics service with online parameters. The parameters come from the settings
// endpoint ANALYTICS_ENDPOINT (a JSON object of texts) and are kept in the app's preferences,
// so a launch reads what the last successful refresh of any earlier launch fetched.
class Analytics {
public:
    static constexpr const char* kEndpointSetting = "ANALYTICS_ENDPOINT";
    static constexpr const char* kOnlineConfigDefaultsKey = "AnalyticsOnlineConfig";
    // A handful of short texts; a parameter file past this is no parameter file.
    static constexpr std::size_t kMaximumParametersBytes = 64 * 1024;

    // The process's service; tests install a fresh one with setShared().
    static std::shared_ptr<Analytics> shared();
    static void setShared(std::shared_ptr<Analytics> analytics);

    Analytics() = default;
    virtual ~Analytics() = default;
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    virtual void startWithAppkey(const std::string& appKey, int reportPolicy,
                                 const std::optional<std::string>& channelId);
    void startWithAppkey(const std::string& appKey) { startWithAppkey(appKey, BATCH, std::nullopt); }

    // Fetches the online parameters on a global queue and returns at once. A failed fetch
    // (no endpoint, transport error, error status, a reply that is no JSON object) keeps the
    // parameters of the last good one.
    virtual void updateOnlineConfig();

    // The texts of a reply that is a JSON object (values of other kinds are no parameters, and a
    // parameter whose name or text holds a NUL is left out with a console line); nothing for any
    // other reply.
    static std::optional<ns::PlistValue::Dictionary> parseOnlineConfig(std::string_view body);

    // The parameter's text, or nothing when no refresh has brought it.
    std::optional<std::string> getConfigParams(const std::string& key) const;

    std::optional<std::string> appKey() const;
    int reportPolicy() const;
    std::optional<std::string> channelId() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> appKey_;
    int reportPolicy_ = BATCH;
    std::optional<std::string> channelId_;
};

}  // namespace sdk
