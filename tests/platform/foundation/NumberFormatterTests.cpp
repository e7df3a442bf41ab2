/*
 * Checks NumberFormatter's parsing of text into PlistValue, both for a fixed POSIX locale and for
 * the locale that was current when the formatter was built.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NumberFormatter.h"
#include "tests/support/TestSupport.h"

namespace {

using V = std::optional<ns::PlistValue>;

TEST(NumberFormatter, wholeNumbersAreIntegersAndTheRestReals) {
    const ns::NumberFormatter posix("en_US_POSIX");
    EXPECT_EQ(posix.numberFromString("7"), V(ns::PlistValue(7)));
    // A real with no fraction becomes the integer 7, and INT64_MAX parses exactly. 1e400 overflows
    // a double, so it parses to nothing.
    EXPECT_EQ(posix.numberFromString("7.0"), V(ns::PlistValue(7)));
    EXPECT_EQ(posix.numberFromString("9223372036854775807"), V(ns::PlistValue(INT64_MAX)));
    EXPECT_EQ(posix.numberFromString("0.1"), V(ns::PlistValue(0.1)));
    EXPECT_EQ(posix.numberFromString("1e400"), std::nullopt);  // infinite
    EXPECT_EQ(posix.numberFromString("∞"), std::nullopt);
}

TEST(NumberFormatter, aFormatterKeepsTheLocaleItWasMadeIn) {
    testsupport::ScopedEnv lcAll("LC_ALL", "de_DE.UTF-8");
    const ns::NumberFormatter german;
    testsupport::ScopedEnv posix("LC_ALL", "C");
    // The formatter built under German settings still reads the comma after LC_ALL is switched to
    // C. A formatter built afterwards rejects it.
    EXPECT_EQ(german.numberFromString("1,5"), V(ns::PlistValue(1.5)));
    EXPECT_EQ(ns::NumberFormatter().numberFromString("1,5"), std::nullopt);
}

}  // namespace
