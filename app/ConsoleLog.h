#pragma once

#include "platform/sdk/logging/Log.h"

// The app's log on the console, as a desktop program keeps one: every message goes to standard
// error as one entry, behind the program's name and id like the platform's own console lines.
// Errors and warnings, which the library's logging framework reports, carry the log-line
// formatter's time, file, function, level and line; the phone's system log has no levels, and
// its plain lines (a frame, a settings dictionary, a launch error), logged at the info flag, go
// as they are.
void attachConsoleLog(sdk::Log& log = sdk::Log::shared());
