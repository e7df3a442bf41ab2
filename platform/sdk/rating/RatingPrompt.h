#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/sdk/rating/RatingAlertPresenter.h"
#include "platform/sdk/rating/RatingPromptRecord.h"

namespace sdk {

// The store-rating prompt. Each reported launch counts a use of the running version on a
// low-priority global queue and, when the conditions hold and the network is reachable, offers
// the alert on the main queue. What it counts lives in the app's preferences (RatingPromptRecord).
class RatingPrompt : public std::enable_shared_from_this<RatingPrompt> {
public:
    static constexpr const char* kProbeSetting = "REACHABILITY_PROBE";
    static constexpr const char* kStoreHostSetting = "STORE_HOST";
    static constexpr const char* kStringsTable = "RatingPromptLocalizable";
    static constexpr double kSecondsPerDay = 86400;
    static constexpr int kDeclineButtonIndex = 0;
    static constexpr int kRateButtonIndex = 1;
    static constexpr int kRemindButtonIndex = 2;

    // The process's prompt; tests install a fresh one with setShared().
    static std::shared_ptr<RatingPrompt> shared();
    static void setShared(std::shared_ptr<RatingPrompt> prompt);
    // A prompt on the app's preferences as they are now, shown on the application's alerts and
    // listening for the app resigning active.
    static std::shared_ptr<RatingPrompt> create();
    ~RatingPrompt();

    void setAppId(std::string appId);
    void setDaysUntilPrompt(double days);
    void setUsesUntilPrompt(int uses);
    void setSignificantEventsUntilPrompt(int events);
    void setTimeBeforeReminding(double days);
    // With debug on the rating conditions count as met at every launch.
    void setDebug(bool debug);
    void appLaunched(bool canPromptForRating);

    void setPresenter(std::shared_ptr<RatingAlertPresenter> presenter);
    // Where "now" comes from for the dates kept in the preferences; the wall clock by default.
    void setDateSource(std::function<ns::Date()> now);

    // The user's button on the showing alert; main thread.
    void clickedButtonAtIndex(int index);
    bool isShowingAlert() const { return showingAlert_; }
    const RatingPromptRecord& record() const { return record_; }

    // The alert's texts from the strings table, with the app's name.
    static RatingAlert ratingAlert();
    // The store page for the app: its page below system version 8, its reviews page from 8 on;
    // nothing when no store host is set.
    static std::optional<std::string> storeURL(const std::string& appId);
    // Whether the probe address answers; false when none is set. Blocks up to 20 s.
    static bool connectedToNetwork();

    // The settings as given; the defaults are the component's own.
    struct Options {
        std::string appId;
        double daysUntilPrompt = 30;
        int usesUntilPrompt = 20;
        int significantEventsUntilPrompt = -1;
        double timeBeforeReminding = 1;
        bool debug = false;

        bool operator==(const Options&) const = default;
    };
    Options options() const;

private:
    RatingPrompt();
    template <typename T>
    void setOption(T Options::*field, T value);
    std::shared_ptr<RatingAlertPresenter> presenter() const;
    double now() const;
    void incrementAndRate(bool canPromptForRating);
    bool ratingConditionsHaveBeenMet(const Options& options) const;
    bool ratingAlertIsAppropriate() const;
    void showRatingAlert();
    void rateApp();
    void willResignActive();

    mutable std::mutex mutex_;  // guards options_, now_, presenter_
    Options options_;
    std::function<ns::Date()> now_;
    std::shared_ptr<RatingAlertPresenter> presenter_;
    RatingPromptRecord record_;
    std::atomic<bool> showingAlert_{false};
};

}  // namespace sdk
