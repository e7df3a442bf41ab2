#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PlistValue.h"

namespace ns {

// Reads numbers the way the phone's number formatter does with its default settings: no style
// (plain digits, no grouping) in a locale's own symbols, so "1,5" is 1.5 under German and
// Arabic-Indic digits read under Egyptian Arabic. The whole text must be the number.
class NumberFormatter {
public:
    // In the current numeric locale (Locale::currentLocaleIdentifier) as it is now.
    NumberFormatter();
    explicit NumberFormatter(const std::string& localeIdentifier);
    ~NumberFormatter();
    NumberFormatter(const NumberFormatter&) = delete;
    NumberFormatter& operator=(const NumberFormatter&) = delete;

    // An integer when the value is whole and fits, else a real; nothing for a text that is not
    // entirely a number, and for infinity and NaN.
    std::optional<PlistValue> numberFromString(std::string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ns
