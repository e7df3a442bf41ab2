#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ns {

// The user's languages, as the phone's locale class lists them.
class Locale {
public:
    // Language identifiers in the user's order of preference ("fr", "en-GB"): the LANGUAGE list
    // first, else the language of LC_ALL, LC_MESSAGES or LANG; "en" when none names one.
    static std::vector<std::string> preferredLanguages();
    // The language of an identifier in its shortest standard form, so "en-US", "eng" and "en"
    // all give "en" and the bibliographic "ger" gives "de"; "" when it names none.
    static std::string canonicalLanguage(std::string_view identifier);
};

}  // namespace ns
