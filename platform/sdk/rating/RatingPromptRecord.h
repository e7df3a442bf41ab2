#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ns {
class UserDefaults;
}

namespace sdk {

// What the rating prompt remembers across launches, in the app's preferences: the version it
// tracks, the first use of that version, the use and significant-event counts, the reminder
// time and whether the user rated this version or declined. Dates are seconds since 1970;
// 0 means none.
class RatingPromptRecord {
public:
    static constexpr const char* kTrackedVersionKey = "RatingPromptTrackedVersion";
    static constexpr const char* kFirstUseDateKey = "RatingPromptFirstUseDate";
    static constexpr const char* kUseCountKey = "RatingPromptUseCount";
    static constexpr const char* kSignificantEventCountKey = "RatingPromptSignificantEventCount";
    static constexpr const char* kReminderDateKey = "RatingPromptReminderDate";
    static constexpr const char* kRatedCurrentVersionKey = "RatingPromptRatedCurrentVersion";
    static constexpr const char* kDeclinedToRateKey = "RatingPromptDeclinedToRate";

    explicit RatingPromptRecord(std::shared_ptr<ns::UserDefaults> defaults);

    // Counts one use of the running version. A version other than the tracked one starts
    // afresh: tracked, first used now, one use, and every other mark cleared.
    void countUse(const std::string& runningVersion, double now);

    std::optional<std::string> trackedVersion() const;
    double firstUseDate() const;
    std::int64_t useCount() const;
    std::int64_t significantEventCount() const;
    double reminderDate() const;
    bool ratedCurrentVersion() const;
    bool declinedToRate() const;

    void setReminderDate(double date);
    void setRatedCurrentVersion(bool rated);
    void setDeclinedToRate(bool declined);

private:
    void startTracking(const std::string& version, double now);

    std::shared_ptr<ns::UserDefaults> defaults_;
};

}  // namespace sdk
