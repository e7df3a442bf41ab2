#pragma once

#include <string>
#include <string_view>

namespace ns {

// The process's console, where the phone's frameworks report what they could not do (the
// system log's stand-in): one line on standard error, prefixed with the program's name and id.
class Console {
public:
    // The line is written in one call, so lines from several threads or processes never mix.
    static void log(std::string_view line);
    // The line as log() writes it, without the line feed: behind the program's name and id.
    static std::string entry(std::string_view line);

    // Text from outside made safe for one log line: control bytes, NUL and bytes above 0x7e
    // show as \xNN, in double quotes.
    static std::string quoted(std::string_view text);

    // The system's words for an errno value ("Permission denied").
    static std::string errorText(int error);
};

}  // namespace ns
