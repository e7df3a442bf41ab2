#pragma once

#include <string>
#include <string_view>

// Unicode text operations on UTF-8 shared by the library's areas; ICU does the case work, so the
// process locale changes nothing.
namespace QXUtility::text {

// Full Unicode lower-casing, independent of any locale ("MP4" -> "mp4", "ß" stays "ß").
std::string lowercase(std::string_view s);

// Case-insensitive search by Unicode case folding.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

enum class Blanks {
    SpacesAndTabs,          // space separators and tab
    SpacesTabsAndNewlines,  // all separators, tab, line feed to carriage return, next line
};

// The text without the given blanks at either end. Bytes that are not valid UTF-8 stay as they are.
std::string trimmed(std::string_view s, Blanks blanks);

}  // namespace QXUtility::text
