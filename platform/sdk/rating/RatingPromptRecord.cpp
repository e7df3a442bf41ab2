/*
 * Keeps the rating prompt's counts in the app's preferences under fixed keys. Every getter reads
 * the preferences afresh and every setter writes straight through, so nothing is cached here.
 * countUse is the only place that counts, and a change of version resets every key through
 * startTracking.
 */
#include "platform/sdk/rating/RatingPromptRecord.h"

#include "platform/foundation/UserDefaults.h"

namespace sdk {

RatingPromptRecord::RatingPromptRecord(std::shared_ptr<ns::UserDefaults> defaults) : defaults_(std::move(defaults)) {}

// On the first launch no version is tracked yet: the running version is stored, the first use date
// becomes now and the count goes from 0 to 1. Launching version 2.0 while 1.9 is tracked instead
// resets everything with a count of 1.
void RatingPromptRecord::countUse(const std::string& runningVersion, double now) {
    auto tracked = trackedVersion();
    if (!tracked) {
        defaults_->setString(runningVersion, kTrackedVersionKey);
        tracked = runningVersion;
    }
    if (*tracked != runningVersion) {
        startTracking(runningVersion, now);
        return;
    }
    // A date of zero means this version has no first use recorded yet.
    if (firstUseDate() == 0) defaults_->setDouble(now, kFirstUseDateKey);
    defaults_->setInteger(useCount() + 1, kUseCountKey);
}

// Every key is written, so no mark from the previous version survives.
void RatingPromptRecord::startTracking(const std::string& version, double now) {
    defaults_->setString(version, kTrackedVersionKey);
    defaults_->setDouble(now, kFirstUseDateKey);
    defaults_->setInteger(1, kUseCountKey);
    defaults_->setInteger(0, kSignificantEventCountKey);
    defaults_->setDouble(0, kReminderDateKey);
    defaults_->setBool(false, kRatedCurrentVersionKey);
    defaults_->setBool(false, kDeclinedToRateKey);
}

std::optional<std::string> RatingPromptRecord::trackedVersion() const {
    return defaults_->stringForKey(kTrackedVersionKey);
}
double RatingPromptRecord::firstUseDate() const { return defaults_->doubleForKey(kFirstUseDateKey); }
std::int64_t RatingPromptRecord::useCount() const { return defaults_->integerForKey(kUseCountKey); }
std::int64_t RatingPromptRecord::significantEventCount() const {
    return defaults_->integerForKey(kSignificantEventCountKey);
}
double RatingPromptRecord::reminderDate() const { return defaults_->doubleForKey(kReminderDateKey); }
bool RatingPromptRecord::ratedCurrentVersion() const { return defaults_->boolForKey(kRatedCurrentVersionKey); }
bool RatingPromptRecord::declinedToRate() const { return defaults_->boolForKey(kDeclinedToRateKey); }

void RatingPromptRecord::setReminderDate(double date) { defaults_->setDouble(date, kReminderDateKey); }
void RatingPromptRecord::setRatedCurrentVersion(bool rated) { defaults_->setBool(rated, kRatedCurrentVersionKey); }
void RatingPromptRecord::setDeclinedToRate(bool declined) { defaults_->setBool(declined, kDeclinedToRateKey); }

}  // namespace sdk
