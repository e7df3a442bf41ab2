/*
 * Turns byte sizes, durations, counts and dates into short display text, and a key into its md5
 * text. Sizes use powers of 1024: gigabytes get two decimals, while megabytes and kilobytes are
 * rounded up to whole units. Counts use powers of 1000 and are cut down, not rounded. Dates are
 * formatted anew each time in the current locale.
 */
#include "QXUtility/QXUtility+Format.h"

#include "QXUtility/Categories/String+QXUtility.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Locale.h"

namespace QXUtility {

namespace {

constexpr std::uint64_t kKB = 1ULL << 10;
constexpr std::uint64_t kMB = 1ULL << 20;
constexpr std::uint64_t kGB = 1ULL << 30;

// Any remainder adds one unit. For 1025 bytes and kKB, 1 + 1 gives 2, so the text is "2KB".
std::uint64_t unitsRoundedUp(std::uint64_t bytes, std::uint64_t unit) {
    return bytes / unit + (bytes % unit != 0 ? 1 : 0);
}

// A new formatter per text, in the system's zone and the user's locale as they are now.
std::string userDateString(const char* pattern, const ns::Date& date) {
    const ns::DateFormatter formatter(pattern, std::nullopt, ns::Locale::currentLocaleIdentifier(ns::Locale::Category::Time));
    return formatter.stringFromDate(date);
}

}  // namespace

std::string diskSizeToHumanString(std::uint64_t bytes) {
    if (bytes >= kGB) return ns::stringWithFormat("%.2fGB", static_cast<double>(bytes) / static_cast<double>(kGB));
    // For 1572864 bytes (one and a half units), the result is "2MB", not "1.5MB".
    if (bytes >= kMB) return ns::stringWithFormat("%lluMB", unitsRoundedUp(bytes, kMB));
    if (bytes >= kKB) return ns::stringWithFormat("%lluKB", unitsRoundedUp(bytes, kKB));
    return ns::stringWithFormat("%lluB", bytes);
}

std::string timeToHumanString(std::uint64_t milliseconds) {
    // Whole seconds of any 64-bit duration fit in 64 bits, so no duration wraps round.
    const std::uint64_t s = milliseconds / 1000;
    const std::uint64_t h = s / 3600;
    const std::uint64_t m = (s % 3600) / 60;
    const std::uint64_t sec = s % 60;
    // More than 3599 seconds is an hour or more: 3600000 ms gives "1:00:00", while 59999 ms gives
    // "0:59". Minutes never pass 59 in the long form.
    if (s > 3599) return ns::stringWithFormat("%llu:%02llu:%02llu", h, m, sec);
    return ns::stringWithFormat("%llu:%02llu", m, sec);
}

std::string numberToHumanString(std::uint64_t count) {
    // The value is truncated, so 1999 gives "1k" and 1500000 gives "1m".
    if (count >= 1'000'000'000) return ns::stringWithFormat("%llub", count / 1'000'000'000);
    if (count >= 1'000'000) return ns::stringWithFormat("%llum", count / 1'000'000);
    if (count >= 1'000) return ns::stringWithFormat("%lluk", count / 1'000);
    return ns::stringWithFormat("%llu", count);
}

std::string currentDatetimeString(const ns::Date& now) { return userDateString("yyyy-MM-dd_HH:mm:ss", now); }

std::string dateToHumanString(const ns::Date& date) { return userDateString("yyyy-MM-dd", date); }

// An absent key gives an empty string instead of a hash.
std::string MD5StringWithKey(const std::optional<std::string>& key) { return key ? QXCategories::md5(*key) : ""; }

}  // namespace QXUtility
