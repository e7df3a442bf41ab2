/*
 * Checks how Locale reads the POSIX locale variables: the preferred language list, the identifier
 * for each category, and the mapping of language codes to a canonical short form. Each case sets
 * or clears its variables through ScopedEnv, which puts them back when that pass of the loop ends.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Locale.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Locale, preferredLanguagesFollowTheUsersLanguageSettings) {
    using Env = std::optional<std::string>;
    struct Case {
        Env language, lcAll, lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE is a colon-separated list and wins over LC_ALL and LANG, with underscores turned
    // into hyphens. An empty LANGUAGE falls through to the next variable. The codeset and any
    // @modifier are dropped, and a C locale gives "en".
    const Case cases[] = {
        {"fr:en_GB", "de_DE.UTF-8", "it_IT", {"fr", "en-GB"}},
        {std::nullopt, "de_AT.UTF-8@euro", "it_IT", {"de-AT"}},
        {"", std::nullopt, "pt_BR.UTF-8", {"pt-BR"}},
        {std::nullopt, std::nullopt, "C.UTF-8", {"en"}},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv language("LANGUAGE", c.language);
        testsupport::ScopedEnv lcAll("LC_ALL", c.lcAll);
        // Cleared so that a value in the test's own environment cannot take part.
        testsupport::ScopedEnv lcMessages("LC_MESSAGES", std::nullopt);
        testsupport::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(ns::Locale::preferredLanguages(), c.expected);
    }
}

TEST(Locale, currentLocaleFollowsTheCategoryVariablesAsTheCLibraryReadsThem) {
    using Env = std::optional<std::string>;
    // For each category the order is LC_ALL, then LC_NUMERIC or LC_TIME, then LANG, with the
    // codeset dropped. When nothing is set, the answer is en_US_POSIX.
    const struct {
        Env lcAll, lcNumeric, lcTime, lang;
        const char* numeric;
        const char* time;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en_US_POSIX", "en_US_POSIX"},
        {std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8", "de_DE", "de_DE"},
        {std::nullopt, "fr_FR.UTF-8", "ar_EG.UTF-8", "de_DE.UTF-8", "fr_FR", "ar_EG"},
        {"th_TH.UTF-8", "fr_FR.UTF-8", "ar_EG.UTF-8", "de_DE.UTF-8", "th_TH", "th_TH"},
        // Empty variables count as unset.
        {"", "", std::nullopt, "pt_BR.UTF-8", "pt_BR", "pt_BR"},
        // ICU keywords stay.
        {std::nullopt, std::nullopt, "hi_IN@numbers=deva", std::nullopt, "en_US_POSIX", "hi_IN@numbers=deva"},
        // The C and POSIX locales, also with a code set, hide what follows them.
        {"C", std::nullopt, std::nullopt, "de_DE.UTF-8", "en_US_POSIX", "en_US_POSIX"},
        {std::nullopt, "POSIX", "C.UTF-8", "de_DE.UTF-8", "en_US_POSIX", "en_US_POSIX"},
    };
    using Category = ns::Locale::Category;
    for (const auto& c : cases) {
        testsupport::ScopedEnv lcAll("LC_ALL", c.lcAll), lcNumeric("LC_NUMERIC", c.lcNumeric),
            lcTime("LC_TIME", c.lcTime), lang("LANG", c.lang);
        EXPECT_EQ(ns::Locale::currentLocaleIdentifier(Category::Numeric), c.numeric) << c.numeric << "/" << c.time;
        EXPECT_EQ(ns::Locale::currentLocaleIdentifier(Category::Time), c.time) << c.numeric << "/" << c.time;
    }
}

TEST(Locale, canonicalLanguageMatchesTwoAndThreeLetterCodes) {
    // Region tags are stripped, and both three-letter forms of German and French map to the
    // two-letter code. "und" and the empty string both give an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "en"}, {"eng", "en"}, {"ger", "de"}, {"deu", "de"}, {"fre", "fr"}, {"und", ""}, {"", ""}};
    for (const auto& [identifier, expected] : cases) EXPECT_EQ(ns::Locale::canonicalLanguage(identifier), expected) << identifier;
}

}  // namespace
