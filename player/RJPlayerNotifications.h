#pragma once

// Names of the notifications the player view posts on the default notification centre. The
// screens observe them through these constants; the close-detail name has no constant and no
// observer, so the player posts its text as it is.
inline constexpr const char* kRJPlayerFinishedPlayNotificationKey = "com.wendiko.kRJPlayerFinishedPlayNotificationKey";
inline constexpr const char* kRJPlayerCloseVideoNotificationKey = "com.wendiko.kRJPlayerCloseVideoNotificationKey";
inline constexpr const char* kRJPlayerFullScreenBtnNotificationKey = "com.wendiko.kRJPlayerFullScreenBtnNotificationKey";
inline constexpr const char* kRJPlayerPopDetailNotificationKey = "com.wendiko.kRJPlayerPopDetailNotificationKey";
