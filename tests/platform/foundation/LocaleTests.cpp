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
    const Case cases[] = {
        {"fr:en_GB", "de_DE.UTF-8", "it_IT", {"fr", "en-GB"}},
        {std::nullopt, "de_AT.UTF-8@euro", "it_IT", {"de-AT"}},
        {"", std::nullopt, "pt_BR.UTF-8", {"pt-BR"}},
        {std::nullopt, std::nullopt, "C.UTF-8", {"en"}},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv language("LANGUAGE", c.language);
        testsupport::ScopedEnv lcAll("LC_ALL", c.lcAll);
        testsupport::ScopedEnv lcMessages("LC_MESSAGES", std::nullopt);
        testsupport::ScopedEnv lang("LANG", c.lang);
        EXPECT_EQ(ns::Locale::preferredLanguages(), c.expected);
    }
}

TEST(Locale, canonicalLanguageMatchesTwoAndThreeLetterCodes) {
    const std::pair<const char*, const char*> cases[] = {
        {"en-US", "en"}, {"eng", "en"}, {"ger", "de"}, {"deu", "de"}, {"fre", "fr"}, {"und", ""}, {"", ""}};
    for (const auto& [identifier, expected] : cases) EXPECT_EQ(ns::Locale::canonicalLanguage(identifier), expected) << identifier;
}

}  // namespace
