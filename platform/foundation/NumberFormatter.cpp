/*
 * Wraps an ICU DecimalFormat with pattern "#" and a locale's symbols, and uses it only for
 * parsing. When construction fails, the format stays null and every parse answers nothing.
 */
#include "platform/foundation/NumberFormatter.h"

#include <unicode/decimfmt.h>
#include <unicode/locid.h>

#include <cmath>

#include "platform/foundation/Locale.h"

namespace ns {

struct NumberFormatter::Impl {
    std::unique_ptr<icu::DecimalFormat> format;
};

// The locale is read once, when the formatter is built; later environment changes do not reach it.
NumberFormatter::NumberFormatter() : NumberFormatter(Locale::currentLocaleIdentifier(Locale::Category::Numeric)) {}

NumberFormatter::NumberFormatter(const std::string& localeIdentifier) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    // A failure here is left in status, which the DecimalFormat constructor then sees and keeps.
    auto* symbols = new icu::DecimalFormatSymbols(icu::Locale(localeIdentifier.c_str()), status);
    // The formatter adopts the symbols, also when it fails.
    auto format = std::make_unique<icu::DecimalFormat>(icu::UnicodeString(u"#"), symbols, status);
    // impl_->format stays null, which numberFromString treats as "cannot parse".
    if (U_FAILURE(status)) return;
    // No style means no grouping, and the phone's formatter is not lenient unless asked to be.
    format->setGroupingUsed(false);
    format->setLenient(false);
    impl_->format = std::move(format);
}

NumberFormatter::~NumberFormatter() = default;

std::optional<PlistValue> NumberFormatter::numberFromString(std::string_view text) const {
    // Empty text is rejected before ICU sees it.
    if (!impl_->format || text.empty()) return std::nullopt;
    const icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::Formattable result;
    icu::ParsePosition position(0);
    impl_->format->parse(s, result, position);
    // The whole text must be consumed. For "12abc", parsing stops at index 2, not 5, so the result
    // is nothing.
    if (position.getErrorIndex() >= 0 || position.getIndex() != s.length()) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    switch (result.getType()) {
    case icu::Formattable::kLong:
    // kLong and kInt64 are both read as a 64-bit integer.
    case icu::Formattable::kInt64: return PlistValue(static_cast<std::int64_t>(result.getInt64(status)));
    case icu::Formattable::kDouble: {
        const double value = result.getDouble(status);
        // Infinity and NaN, which the locale's symbols can spell, are refused.
        if (!std::isfinite(value)) return std::nullopt;
        return PlistValue(value);
    }
    // Any other result type gives nothing.
    default: return std::nullopt;
    }
}

}  // namespace ns
