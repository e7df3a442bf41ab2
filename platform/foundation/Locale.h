#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ns {

// The user's languages and locale, taken from the environment as a desktop program takes them.
class Locale {
public:
    // The categories of the C library's locale that the phone's current locale stands for here.
    enum class Category { Numeric, Time };

    // The current locale of a category as an ICU identifier: LC_ALL, else LC_NUMERIC or LC_TIME,
    // else LANG, the first that is set and not empty ("de_DE.UTF-8" gives "de_DE", and
    // "hi_IN@numbers=deva" keeps its keyword). "C", "POSIX" or nothing set give "en_US_POSIX".
    // Read from the environment, not from the C library, so no locale needs to be generated.
    static std::string currentLocaleIdentifier(Category category);

    // Language identifiers in the user's order of preference ("fr", "en-GB"): the LANGUAGE list
    // first, else the language of LC_ALL, LC_MESSAGES or LANG; "en" when none names one.
    static std::vector<std::string> preferredLanguages();
    // The language of an identifier in its shortest standard form, so "en-US", "eng" and "en"
    // all give "en" and the bibliographic "ger" gives "de"; "" when it names none.
    static std::string canonicalLanguage(std::string_view identifier);
};

}  // namespace ns
