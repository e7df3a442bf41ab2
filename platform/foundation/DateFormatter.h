#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"

namespace ns {

// Formats dates with a Unicode date pattern ("yyyy-MM-dd HH:mm:ss:SSS") through ICU.
// One formatter may be shared by several threads: ICU's formatter keeps a calendar that every
// call rewrites, so calls take turns on a mutex.
class DateFormatter {
public:
    // An absent time zone means the system's zone as it is when the formatter is made (TZ, then
    // the host's setting). "en_US_POSIX" keeps digits and the calendar fixed whatever the user's
    // locale is; the user's own (Locale::currentLocaleIdentifier) brings its calendar and digits.
    explicit DateFormatter(const std::string& pattern, const std::optional<std::string>& timeZone = std::nullopt,
                           const std::string& locale = "en_US_POSIX");
    ~DateFormatter();
    DateFormatter(const DateFormatter&) = delete;
    DateFormatter& operator=(const DateFormatter&) = delete;

    // Replaces the pattern; the locale and the time zone stay.
    void setDateFormat(const std::string& pattern);

    // The empty text for a date that is not finite or lies beyond the calendar's range.
    std::string stringFromDate(const Date& date) const;

    // The zone's identifier, e.g. "Asia/Kolkata"; "Etc/Unknown" (GMT) for a name ICU does not know.
    std::string timeZoneName() const;

    // The system's zone as it is now.
    static std::string systemTimeZoneName();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    mutable std::mutex mutex_;
};

}  // namespace ns
