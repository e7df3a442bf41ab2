/*
 * Tests Config: the forms of its built-in and shipped values, how the environment overrides the
 * settings file, how raw bundle values read back as strings and booleans, and the difference
 * between the cached d() instance and a fresh init(). Each test points CLIPVORA_BUNDLE_DIR at a
 * temporary directory with ScopedEnv, which restores the variable afterwards.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/Config.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "tests/support/TestSupport.h"

namespace {

using ns::PlistValue;

// Checks the shape of each value: a 10-digit app id, a 24-character lowercase hex key, and two ad
// units that share one 16-digit publisher group but differ.
void expectDocumentedForms(const Config& config, const std::string& where) {
    EXPECT_TRUE(std::regex_match(config.appId(), std::regex("[0-9]{10}"))) << where << ": " << config.appId();
    EXPECT_TRUE(std::regex_match(config.analyticsAppKey(), std::regex("[0-9a-f]{24}"))) << where;
    const std::regex adUnit("ca-app-pub-([0-9]{16})/[0-9]{10}");
    std::smatch banner, interstitial;
    ASSERT_TRUE(std::regex_match(config.adUnitIdBanner(), banner, adUnit)) << where;
    ASSERT_TRUE(std::regex_match(config.adUnitIdInterstitial(), interstitial, adUnit)) << where;
    // The length 38 is the 11-character prefix, plus 16 digits, the slash and 10 digits.
    EXPECT_EQ(config.adUnitIdBanner().size(), 38u);
    EXPECT_EQ(banner[1], interstitial[1]) << where << ": one publisher";
    EXPECT_NE(config.adUnitIdBanner(), config.adUnitIdInterstitial()) << where;
}

TEST(Config, builtInAndShippedValuesHaveTheDocumentedForms) {
    {
        // An empty bundle directory has no settings file, so only the built-in values apply.
        testsupport::TempDir emptyBundle;
        testsupport::ScopedEnv bundle{"CLIPVORA_BUNDLE_DIR", emptyBundle.str()};
        expectDocumentedForms(*Config::init(), "built in");
    }
    // The build's own bundle, with the shipped settings file.
    testsupport::ScopedEnv bundle{"CLIPVORA_BUNDLE_DIR", std::nullopt};
    expectDocumentedForms(*Config::init(), "shipped settings");
}

TEST(Config, eachValueIsASettingThatTheEnvironmentOverrides) {
    testsupport::TempDir dir;
    ASSERT_TRUE(ns::PropertyListSerialization::writeFile(
        dir.str() + "/Settings.plist",
        PlistValue(PlistValue::Dictionary{{"APP_ID", PlistValue("1111111111")},
                                          {"AD_UNIT_ID_BANNER", PlistValue("from the file")}})));
    testsupport::ScopedEnv bundle{"CLIPVORA_BUNDLE_DIR", dir.str()};
    // The file sets the app id, the environment sets the key, and the environment's banner beats
    // the file's.
    testsupport::ScopedEnv key{"CLIPVORA_ANALYTICS_APP_KEY", "0123456789abcdef01234567"};
    testsupport::ScopedEnv banner{"CLIPVORA_AD_UNIT_ID_BANNER", "from the environment"};
    // An empty variable names no value; the built-in one stands.
    testsupport::ScopedEnv interstitial{"CLIPVORA_AD_UNIT_ID_INTERSTITIAL", ""};

    auto config = Config::init();
    EXPECT_EQ(config->appId(), "1111111111");
    EXPECT_EQ(config->analyticsAppKey(), "0123456789abcdef01234567");
    EXPECT_EQ(config->adUnitIdBanner(), "from the environment");
    // The built-in interstitial keeps the 38-character form, because the empty variable was
    // ignored.
    EXPECT_EQ(config->adUnitIdInterstitial().size(), 38u);
}

TEST(Config, bundleValuesComeBackAsStoredAndAsBooleansWithMissingKeysEmptyAndFalse) {
    const PlistValue list(PlistValue::Array{PlistValue("a")});
    testsupport::TempDir dir;
    ASSERT_TRUE(ns::PropertyListSerialization::writeFile(
        dir.str() + "/Info.plist",
        PlistValue(PlistValue::Dictionary{{"Text", PlistValue("YES")},
                                          {"Zero", PlistValue("0")},
                                          {"Number", PlistValue(42)},
                                          {"Flag", PlistValue(true)},
                                          {"List", list}})));
    testsupport::ScopedEnv bundle{"CLIPVORA_BUNDLE_DIR", dir.str()};
    auto config = Config::init();
    const struct {
        const char* key;
        PlistValue value;
        bool flag;
    } cases[] = {
        {"Text", PlistValue("YES"), true}, {"Zero", PlistValue("0"), false}, {"Number", PlistValue(42), true},
        {"Flag", PlistValue(true), true},  {"List", list, false},            {"Missing", PlistValue(""), false},
    };
    // crb follows the stored value: "YES", 42 and true read as true, while "0", an array and a
    // missing key read as false.
    for (const auto& c : cases) {
        // Whatever kind the bundle stores comes back unchanged; only a missing key reads "".
        EXPECT_EQ(config->crs(c.key), c.value) << c.key;
        EXPECT_EQ(config->crb(c.key), c.flag) << c.key;
    }
    // A bundle without an identifier still makes a configuration.
    EXPECT_EQ(config->bundleId(), PlistValue(""));
}

TEST(Config, theSharedInstanceIsMadeOnceAndKeepsItsValues) {
    // d() returns one cached instance that keeps its values when the environment changes later.
    // init() builds a new one from the current environment.
    auto first = Config::d();
    const std::string appId = first->appId();
    testsupport::ScopedEnv changed{"CLIPVORA_APP_ID", "2222222222"};
    EXPECT_EQ(Config::d(), first);
    EXPECT_EQ(Config::d()->appId(), appId);
    EXPECT_EQ(Config::init()->appId(), "2222222222");
}

}  // namespace
