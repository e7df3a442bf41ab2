#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PlistValue.h"

// Operations the library adds to texts.
namespace QXCategories {

// The first text unless it is absent or blank after trimming; then the fallback.
std::optional<std::string> rescueString(const std::optional<std::string>& first,
                                        const std::optional<std::string>& fallback);

// Without white space and line ends at either end.
std::string trim(std::string_view s);
bool isNotBlank(std::string_view s);

// The MD5 digest of the UTF-8 bytes before the first zero byte, 32 lower-case hex digits.
std::string md5(std::string_view s);

// Kinds of media address, told by how the text starts (case matters).
bool isCameraRollURL(std::string_view s);
bool isIPodLibraryURL(std::string_view s);
bool isLocalhostURL(std::string_view s);

// From the first component equal to the given one on, every equal component is removed; the
// rest is joined into a path in normal form ("/a/b/a/c" without "a" is "/b/c").
std::string stringByDeletingPathComponent(std::string_view path, std::string_view component);

// Parts of "h:m:s", "m:s" or "s", as written; "00" for a part the text lacks, and for every part
// of a text with four or more.
std::string extractHourString(std::string_view s);
std::string extractMinuteString(std::string_view s);
std::string extractSecondString(std::string_view s);

// The whole text read as a number in the user's current locale ("1,5" is 1.5 under German):
// an integer or a real, nothing otherwise.
std::optional<ns::PlistValue> numberValue(std::string_view s);

// hours * 3600 + minutes * 60 + seconds of the parts above, each read leniently ("07" is 7, "1x"
// is 1); held at the limits of 32 bits instead of wrapping round.
std::int32_t timeStringToSeconds(std::string_view s);

// Marks the file or folder at the path (relative to the working directory) so that backups leave
// it out; false for the empty path, when nothing exists there or when the mark cannot be set.
bool addSkipBackupAttribute(const std::string& path);

}  // namespace QXCategories
