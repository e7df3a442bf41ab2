#pragma once

// Requests the app makes of the system for itself: permission to show notifications, and time
// to finish its work after it leaves the screen.
namespace QXUtility {

// Asks for badges, sounds and alerts; from system 8 on through notification settings followed
// by the remote registration.
void askPushNotificationsPermissions();

// Begins a fresh background task, ending the one begun before; the task ends when its time
// runs out. At most one of the library's tasks runs at a time. Main thread only.
void askBackgroundProcess();

}  // namespace QXUtility
