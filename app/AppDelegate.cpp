/*
 * Runs the app's launch sequence: first the version record, then the analytics service with its
 * online parameters, then the rating prompt. The default constructor takes the process's shared
 * analytics service and rating prompt. The other constructor takes either one from the caller, and
 * the step for a null one is skipped.
 */
#include "app/AppDelegate.h"

#include "QXUtility/QXUtility+VersionRecord.h"
#include "app/Config.h"
#include "platform/sdk/analytics/Analytics.h"
#include "platform/sdk/rating/RatingPrompt.h"

// Delegates to the two-argument constructor, so both paths store the services the same way.
AppDelegate::AppDelegate() : AppDelegate(sdk::Analytics::shared(), sdk::RatingPrompt::shared()) {}

AppDelegate::AppDelegate(std::shared_ptr<sdk::Analytics> analytics, std::shared_ptr<sdk::RatingPrompt> ratingPrompt)
    : analytics_(std::move(analytics)), ratingPrompt_(std::move(ratingPrompt)) {}

bool AppDelegate::application(ui::Application& application, const LaunchOptions& didFinishLaunchingWithOptions) {
    // Whether an earlier install was found does not matter to the app; the record must exist.
    QXUtility::appVersionRecordInit();
    if (analytics_) {
        analytics_->startWithAppkey(Config::d()->analyticsAppKey(), sdk::BATCH, std::nullopt);
        analytics_->updateOnlineConfig();
    }
    setupRatingPrompt();
    return true;
}

void AppDelegate::setupRatingPrompt() {
    // Without a rating prompt, nothing is configured or told of the launch.
    if (!ratingPrompt_) return;
    ratingPrompt_->setAppId(Config::d()->appId());
    ratingPrompt_->setDaysUntilPrompt(5.0);
    ratingPrompt_->setUsesUntilPrompt(5);
    ratingPrompt_->setSignificantEventsUntilPrompt(-1);
    ratingPrompt_->setTimeBeforeReminding(2.0);
    ratingPrompt_->setDebug(true);
    ratingPrompt_->appLaunched(true);
}
