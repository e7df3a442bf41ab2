/*
 * Asks the system for notification permission and keeps at most one background task. The task's
 * identifier lives in one file-level variable: askBackgroundProcess ends any task still recorded
 * there before beginning the next, and passes endBackgroundTask as the expiry handler, so an
 * expired task also clears the variable.
 */
#include "QXUtility/QXUtility+Device.h"

#include "QXUtility/QXUtility+System.h"
#include "platform/ui/BackgroundTasks.h"
#include "platform/ui/RemoteNotifications.h"

namespace QXUtility {

namespace {

constexpr unsigned kNotificationTypes =
    ui::RemoteNotificationTypeBadge | ui::RemoteNotificationTypeSound | ui::RemoteNotificationTypeAlert;

// The library's one background task; touched on the main thread only.
ui::BackgroundTaskIdentifier backgroundTask = ui::kBackgroundTaskInvalid;

void endBackgroundTask() {
    ui::BackgroundTasks::shared().endBackgroundTask(backgroundTask);
    // Resetting to invalid lets askBackgroundProcess tell that no task is running, so an expired
    // task is not ended a second time.
    backgroundTask = ui::kBackgroundTaskInvalid;
}

}  // namespace

void askPushNotificationsPermissions() {
    auto& notifications = ui::RemoteNotifications::shared();
    // Below 8 the three types go straight to remote registration; from 8 on, settings come first
    // and registration takes no types.
    if (iOSVersionValue() < 8.0f) {
        notifications.registerForRemoteNotificationTypes(kNotificationTypes);
        return;
    }
    notifications.registerUserNotificationSettings(ui::UserNotificationSettings::settingsForTypes(kNotificationTypes));
    notifications.registerForRemoteNotifications();
}

void askBackgroundProcess() {
    if (backgroundTask != ui::kBackgroundTaskInvalid) endBackgroundTask();
    backgroundTask = ui::BackgroundTasks::shared().beginBackgroundTaskWithExpirationHandler(endBackgroundTask);
}

}  // namespace QXUtility
