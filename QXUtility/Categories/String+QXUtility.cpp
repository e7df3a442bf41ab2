/*
 * Text helpers for blanks, hashing, media addresses, paths and clock times. Paths are split into
 * components and rejoined, so removing a component also collapses repeated slashes. Time texts are
 * split on colons and read from the right. timeStringToSeconds combines the three parts in
 * saturating 64-bit arithmetic before clamping to 32 bits. md5 and addSkipBackupAttribute hand
 * their work to the byte and URL overloads.
 */
#include "QXUtility/Categories/String+QXUtility.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "QXUtility/Categories/Data+QXUtility.h"
#include "QXUtility/Categories/URL+QXUtility.h"
#include "QXUtility/Text/UnicodeText.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/StringValue.h"

namespace QXCategories {

namespace {

// Keeps empty pieces: "a::b" gives a, an empty piece and b, and the empty text gives one empty
// piece.
std::vector<std::string> split(std::string_view s, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const auto end = s.find(separator, start);
        parts.emplace_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The phone's path components: "/" first for an absolute path, then the names; empty names
// between repeated slashes are dropped.
std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> components;
    // A "/" component marks the root, so rejoining can tell an absolute path from a relative one.
    if (path.starts_with('/')) components.emplace_back("/");
    for (auto& name : split(path, '/')) {
        if (!name.empty()) components.push_back(std::move(name));
    }
    return components;
}

std::string pathWithComponents(const std::vector<std::string>& components) {
    std::string path;
    for (const auto& c : components) {
        // Only a leading "/" writes a slash; a "/" that comes later adds nothing.
        if (c == "/") {
            if (path.empty()) path.push_back('/');
            continue;
        }
        // No extra slash after a root that already ends the text, so {"/", "a"} gives "/a".
        if (!path.empty() && path.back() != '/') path += '/';
        path += c;
    }
    return path;
}

enum class TimePart { Hour, Minute, Second };

std::string timePart(std::string_view s, TimePart part) {
    const auto parts = split(s, ':');
    const auto n = parts.size();
    // Four or more parts answer "00" for every part.
    if (n > 3) return "00";
    // Right-aligned: seconds are always the last part.
    const size_t fromEnd = part == TimePart::Second ? 0 : part == TimePart::Minute ? 1 : 2;
    // Example: "5:07" has two parts, so seconds is "07", minutes is "5", and hours, with fromEnd 2
    // not below 2, is "00".
    return fromEnd < n ? parts[n - 1 - fromEnd] : "00";
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // A sum can only overflow toward the sign that both operands share, so the sign of b picks the
    // limit.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<std::int64_t>::max()
                                                       : std::numeric_limits<std::int64_t>::min();
    return r;
}

std::int64_t saturatingMultiply(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // Overflow goes to the minimum when exactly one factor is negative, otherwise to the maximum.
    if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min()
                                                                    : std::numeric_limits<std::int64_t>::max();
    return r;
}

}  // namespace

std::optional<std::string> rescueString(const std::optional<std::string>& first,
                                        const std::optional<std::string>& fallback) {
    // An absent or blank first text gives the fallback, which may itself be absent or blank.
    if (!first || !isNotBlank(*first)) return fallback;
    return first;
}

std::string trim(std::string_view s) { return QXUtility::text::trimmed(s, QXUtility::text::Blanks::SpacesTabsAndNewlines); }

bool isNotBlank(std::string_view s) { return !trim(s).empty(); }

std::string md5(std::string_view s) {
    // Text without a zero byte is hashed whole, because find then gives npos and substr keeps
    // everything.
    const auto bytes = s.substr(0, s.find('\0'));
    return md5(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool isCameraRollURL(std::string_view s) { return s.starts_with("assets-library://"); }

bool isIPodLibraryURL(std::string_view s) { return s.starts_with("ipod-library://"); }

bool isLocalhostURL(std::string_view s) {
    // A bare leading slash counts as local, as do the two file-scheme forms.
    return s.starts_with("/") || s.starts_with("file:///") || s.starts_with("file://localhost/");
}

std::string stringByDeletingPathComponent(std::string_view path, std::string_view component) {
    auto components = pathComponents(path);
    // Every equal component is erased. With component "/", that includes the root, so an absolute
    // path comes back relative.
    if (std::find(components.begin(), components.end(), component) != components.end()) {
        std::erase(components, std::string(component));
    }
    return pathWithComponents(components);
}

std::string extractHourString(std::string_view s) { return timePart(s, TimePart::Hour); }
std::string extractMinuteString(std::string_view s) { return timePart(s, TimePart::Minute); }
std::string extractSecondString(std::string_view s) { return timePart(s, TimePart::Second); }

std::optional<ns::PlistValue> numberValue(std::string_view s) { return ns::NumberFormatter().numberFromString(s); }

std::int32_t timeStringToSeconds(std::string_view s) {
    const std::int64_t hours = ns::integerValue(extractHourString(s));
    const std::int64_t minutes = ns::integerValue(extractMinuteString(s));
    const std::int64_t seconds = ns::integerValue(extractSecondString(s));
    // Example: "1:02:03" gives 3600 + 120 + 3 = 3723.
    const std::int64_t total =
        saturatingAdd(saturatingAdd(saturatingMultiply(hours, 3600), saturatingMultiply(minutes, 60)), seconds);
    // A total beyond 32 bits is held at the limit rather than wrapped; 1000000 hours (3.6e9
    // seconds) gives INT32_MAX.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool addSkipBackupAttribute(const std::string& path) {
    // The empty path would name the working directory, and a zero byte would cut the path short.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return addSkipBackupAttribute(ns::URL::fileURLWithPath(path));
}

}  // namespace QXCategories
