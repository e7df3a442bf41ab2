/*
 * Returns the one instance, built on the first call.
 */
#include "platform/ui/RemoteNotifications.h"

namespace ui {

RemoteNotifications& RemoteNotifications::shared() {
    static RemoteNotifications notifications;
    return notifications;
}

}  // namespace ui
