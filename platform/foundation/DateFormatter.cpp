/*
 * Wraps an ICU SimpleDateFormat behind Impl. The constructor builds it from the pattern, locale
 * and zone, and each instance method first checks that it was built, otherwise returning empty
 * text or doing nothing. Calls that touch the formatter take the object's mutex, because ICU
 * rewrites its calendar on every format.
 */
#include "platform/foundation/DateFormatter.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

namespace ns {

namespace {

// ICU's calendar covers about +-5.8 million years; far outside it the fields are meaningless.
constexpr double kMaxMillis = 183882168921600000.0;

// Without a name, ICU detects the host's zone at this moment; with one, ICU looks the identifier
// up.
std::unique_ptr<icu::TimeZone> zoneNamed(const std::optional<std::string>& name) {
    if (!name) return std::unique_ptr<icu::TimeZone>(icu::TimeZone::detectHostTimeZone());
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*name)));
}

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

}  // namespace

struct DateFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
};

DateFormatter::DateFormatter(const std::string& pattern, const std::optional<std::string>& timeZone,
                             const std::string& locale)
    : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                          icu::Locale(locale.c_str()), status);
    // A pattern or locale ICU rejects leaves format null, so the formatter stays inert for its
    // whole life.
    if (U_FAILURE(status)) return;
    // adoptTimeZone takes ownership, hence release().
    format->adoptTimeZone(zoneNamed(timeZone).release());
    impl_->format = std::move(format);
}

DateFormatter::~DateFormatter() = default;

void DateFormatter::setDateFormat(const std::string& pattern) {
    if (!impl_->format) return;
    std::lock_guard lock(mutex_);
    impl_->format->applyPattern(icu::UnicodeString::fromUTF8(pattern));
}

std::string DateFormatter::stringFromDate(const Date& date) const {
    if (!impl_->format) return {};
    // Whole milliseconds, so 0.042 s stays 042 despite binary rounding; the fraction shown is
    // truncated, as the pattern's "SSS" means.
    const double millis = std::floor(date.timeIntervalSince1970() * 1000.0 + 1e-3);
    // Flooring rounds dates before 1970 toward earlier: -0.0005 s gives -0.5 + 0.001 = -0.499,
    // floored to -1 ms. NaN, infinities and anything past kMaxMillis return empty before ICU sees
    // them.
    if (!std::isfinite(millis) || std::fabs(millis) > kMaxMillis) return {};
    std::lock_guard lock(mutex_);
    icu::UnicodeString out;
    impl_->format->format(millis, out);
    return utf8(out);
}

std::string DateFormatter::timeZoneName() const {
    if (!impl_->format) return {};
    std::lock_guard lock(mutex_);
    icu::UnicodeString id;
    impl_->format->getTimeZone().getID(id);
    return utf8(id);
}

std::string DateFormatter::systemTimeZoneName() {
    icu::UnicodeString id;
    zoneNamed(std::nullopt)->getID(id);
    return utf8(id);
}

}  // namespace ns
