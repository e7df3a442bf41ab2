#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

// Short display texts for sizes, durations, counts and dates, and text digests. Sizes, durations
// and counts print the same under every locale; dates take the user's locale, so its calendar
// and digits show.
namespace QXUtility {

// "0B" .. "1023B", then whole KB and MB rounded up when there is a remainder ("1KB" for 1,024,
// "2KB" for 1,025), then "%.2fGB".
std::string diskSizeToHumanString(std::uint64_t bytes);

// M:SS below an hour, H:MM:SS from an hour on; the milliseconds are dropped.
std::string timeToHumanString(std::uint64_t milliseconds);

// "999", "1k", "1m", "2b": the count in its largest unit, truncated.
std::string numberToHumanString(std::uint64_t count);

// "yyyy-MM-dd_HH:mm:ss" of the time given (now by default) in the system time zone and the
// user's locale (the calendar year, never the week-based one).
std::string currentDatetimeString(const ns::Date& now = ns::Date::now());

// "yyyy-MM-dd" of the date, likewise.
std::string dateToHumanString(const ns::Date& date);

// The MD5 digest of the text's UTF-8 bytes before its first zero byte, as 32 lower-case
// hexadecimal digits; the empty text for an absent text.
std::string MD5StringWithKey(const std::optional<std::string>& key);

}  // namespace QXUtility
