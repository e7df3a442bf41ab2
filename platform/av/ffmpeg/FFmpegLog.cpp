#include "platform/av/ffmpeg/FFmpegLog.h"

#include <algorithm>
#include <cstdarg>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "platform/foundation/Console.h"

namespace av::ffmpeg {

namespace {

// A message can come in pieces that end their line only with the last one; a line longer than
// this is cut where it stands.
constexpr std::size_t kMaximumLine = 4096;

struct PendingLine {
    std::string text;
    int printPrefix = 1;  // FFmpeg's own flag: the next piece starts a line and takes the "[name @ 0x..]" prefix
};

// Pieces of one line come from one thread; lines of several threads must not mix.
thread_local PendingLine pending;

// As FFmpeg's own printer does: text from media (titles, tags) must not reach the terminal as
// control sequences.
void sanitize(std::string& text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\t') || byte == 0x7f) c = '?';
    }
}

void emit() {
    sanitize(pending.text);
    if (!pending.text.empty()) ns::Console::log("FFmpeg: " + pending.text);
    pending.text.clear();
}

}  // namespace

void logToConsole(void* object, int level, const char* format, va_list arguments) {
    if ((level & 0xff) > AV_LOG_WARNING) return;
    char piece[1024];
    av_log_format_line2(object, level, format, arguments, piece, sizeof piece, &pending.printPrefix);
    std::string_view text(piece);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        pending.text.append(text.substr(0, end).substr(0, kMaximumLine - std::min(kMaximumLine, pending.text.size())));
        if (end == std::string_view::npos) break;
        emit();
        text.remove_prefix(end + 1);
    }
    if (pending.text.size() >= kMaximumLine) emit();
}

void routeLogToConsole() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(&logToConsole);
    });
}

}  // namespace av::ffmpeg
