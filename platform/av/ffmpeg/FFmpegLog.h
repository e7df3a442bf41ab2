#pragma once

#include <cstdarg>

namespace av::ffmpeg {

// FFmpeg's log goes to the console as the platform's other reports do, one entry per line, and
// only its warnings and errors: what a user could act on. The rest (an encoder's statistics at
// the end of each export, stream details) stays unprinted. Safe to call from any thread and
// more than once; the first call sets it up.
void routeLogToConsole();
// The callback routeLogToConsole installs, for a callback of our own that looks at FFmpeg's lines
// first to hand them on to.
void logToConsole(void* object, int level, const char* format, va_list arguments);

}  // namespace av::ffmpeg
