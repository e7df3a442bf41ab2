#include "platform/foundation/Console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ns {

std::string Console::entry(std::string_view line) {
    std::string out = std::string(program_invocation_short_name) + "[" + std::to_string(::getpid()) + "]: ";
    out.append(line);
    return out;
}

void Console::log(std::string_view line) {
    std::string out = entry(line);
    out += '\n';
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // Nowhere to report that the report failed.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

// The description table itself: no locale, no buffer, safe from any thread, and it opens nothing,
// so it also works when the process has no file descriptors left.
std::string Console::errorText(int error) {
    const char* text = ::strerrordesc_np(error);
    return text ? text : "error " + std::to_string(error);
}

std::string Console::quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace ns
