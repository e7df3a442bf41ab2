/*
 * Derives locale identifiers and language lists from the POSIX locale variables and uses ICU to
 * put them in canonical form. Precedence follows the C library: LC_ALL, then the category
 * variable, then LANG. The "C" and "POSIX" locales map to "en_US_POSIX" for formatting and to no
 * language for preferences.
 */
#include "platform/foundation/Locale.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <unicode/locid.h>

namespace ns {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

constexpr const char* kPosixLocale = "en_US_POSIX";

bool isPosixLocaleName(const std::string& name) { return name == "C" || name == "POSIX"; }

// "de_AT.UTF-8@euro" gives "de-AT"; the C locale names no language.
std::string identifierOfPosixLocale(std::string value) {
    // For "de_AT.UTF-8@euro", find_first_of gives 5 and the substring is "de_AT"; without '.' or
    // '@' it gives npos and the whole value is kept.
    value = value.substr(0, value.find_first_of(".@"));
    if (isPosixLocaleName(value)) return "";
    std::replace(value.begin(), value.end(), '_', '-');
    return value;
}

// The first of the variables that is set and not empty, as the C library reads them.
std::string firstSet(std::initializer_list<const char*> names) {
    // The list order is the precedence, and an empty value counts as unset.
    for (const char* name : names) {
        if (std::string value = env(name); !value.empty()) return value;
    }
    return "";
}

}  // namespace

std::string Locale::currentLocaleIdentifier(Category category) {
    const char* categoryVariable = category == Category::Numeric ? "LC_NUMERIC" : "LC_TIME";
    const std::string value = firstSet({"LC_ALL", categoryVariable, "LANG"});
    // Also catches "C.UTF-8", because the code set is stripped before the comparison.
    if (value.empty() || isPosixLocaleName(value.substr(0, value.find_first_of(".@")))) return kPosixLocale;
    // ICU drops the code set and keeps keywords such as "@numbers=deva".
    const icu::Locale locale = icu::Locale::createCanonical(value.c_str());
    // A value from which ICU makes no language also falls back to the POSIX identifier.
    if (locale.isBogus() || std::string(locale.getLanguage()).empty()) return kPosixLocale;
    return locale.getName();
}

std::vector<std::string> Locale::preferredLanguages() {
    std::vector<std::string> languages;
    const std::string list = env("LANGUAGE");
    // Using <= visits the piece after the last colon. Empty pieces from "::" or an empty LANGUAGE,
    // and "C" entries, give "" and are skipped.
    for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (std::string id = identifierOfPosixLocale(list.substr(start, end - start)); !id.empty()) languages.push_back(id);
        start = end + 1;
    }
    // Consulted only when LANGUAGE gave nothing, and stops at the first variable that names a
    // language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!languages.empty()) break;
        if (std::string id = identifierOfPosixLocale(env(name)); !id.empty()) languages.push_back(id);
    }
    if (languages.empty()) languages.push_back("en");
    return languages;
}

std::string Locale::canonicalLanguage(std::string_view identifier) {
    const std::string id(identifier);
    if (id.empty()) return "";
    const icu::Locale locale = icu::Locale::createCanonical(id.c_str());
    if (locale.isBogus()) return "";
    const std::string language = locale.getLanguage();
    // ICU's "und" (undetermined) counts as no language.
    return language == "und" ? "" : language;
}

}  // namespace ns
