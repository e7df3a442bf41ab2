#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Settings.h"
#include "tests/support/TestSupport.h"

using ns::PlistValue;
using ns::PropertyListSerialization;
using Format = PropertyListSerialization::Format;

namespace {

PlistValue sampleDocument() {
    PlistValue::Dictionary nested{{"empty", PlistValue(PlistValue::Array{})}, {"flag", PlistValue(false)}};
    return PlistValue(PlistValue::Dictionary{
        {"text", PlistValue("视频 <&> \"quoted\"")},
        {"negative", PlistValue(std::int64_t{-42})},
        {"large", PlistValue(std::int64_t{9'000'000'000'000})},
        {"real", PlistValue(2.5)},
        {"yes", PlistValue(true)},
        {"date", PlistValue(PlistValue::Date{1'500'000'000})},
        {"data", PlistValue(PlistValue::Data{0, 1, 2, 255})},
        {"list", PlistValue(PlistValue::Array{PlistValue("a"), PlistValue(std::int64_t{1})})},
        {"nested", PlistValue(nested)},
    });
}

}  // namespace

TEST(PropertyList, everyKindSurvivesBothFileForms) {
    const PlistValue doc = sampleDocument();
    for (Format format : {Format::Xml, Format::Binary}) {
        auto bytes = PropertyListSerialization::dataWithPropertyList(doc, format);
        ASSERT_TRUE(bytes);
        auto back = PropertyListSerialization::propertyListWithData(*bytes);
        ASSERT_TRUE(back && back->dictionary());
        for (const auto& [key, value] : *doc.dictionary())
            EXPECT_EQ(back->find(key) ? *back->find(key) : PlistValue(), value)
                << key << (format == Format::Xml ? " in xml" : " in binary");
        EXPECT_EQ(back->dictionary()->size(), doc.dictionary()->size());
    }
}

TEST(PropertyList, bytesThatAreNoPropertyListGiveNothing) {
    for (std::string_view bad : {"", "not a plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
                                 "bplist00\x01\x02"}) {
        EXPECT_FALSE(PropertyListSerialization::propertyListWithData(bad)) << bad;
    }
    EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(PlistValue()));
}

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PropertyListSerialization::writeFile(
            dir.str() + "/Info.plist",
            PlistValue(PlistValue::Dictionary{{"CFBundleIdentifier", PlistValue("org.example.test")},
                                              {"CFBundleVersion", PlistValue("7")},
                                              {"Count", PlistValue(3)}})));
        ASSERT_TRUE(PropertyListSerialization::writeFile(
            dir.str() + "/Settings.plist",
            PlistValue(PlistValue::Dictionary{{"FEED_HOST", PlistValue("http://127.0.0.1:1")}})));
        std::filesystem::create_directories(dir.path() / "en.lproj");
        ASSERT_TRUE(PropertyListSerialization::writeFile(
            dir.str() + "/en.lproj/Localizable.strings",
            PlistValue(PlistValue::Dictionary{{"hello", PlistValue("Hello")}})));
        ASSERT_TRUE(ns::FileManager::writeAtomically(dir.str() + "/logo.png", "png"));
        ASSERT_TRUE(ns::FileManager::writeAtomically(dir.str() + "/en.lproj/only-here.txt", "t"));
    }

    testsupport::TempDir dir;
    testsupport::ScopedEnv bundleDir{"CLIPVORA_BUNDLE_DIR", dir.str()};
};

TEST_F(BundleTest, mainBundleReadsInfoFromTheConfiguredDirectory) {
    auto bundle = ns::Bundle::mainBundle();
    EXPECT_EQ(bundle->bundlePath(), dir.str());
    EXPECT_EQ(bundle->bundleIdentifier(), "org.example.test");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleVersion"), PlistValue("7"));
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("Count"), PlistValue(3));
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("Missing"));
    EXPECT_EQ(bundle->infoDictionary().size(), 3u);
}

TEST_F(BundleTest, resourcesAreFoundAtTopLevelAndInLocalisationFolders) {
    auto bundle = ns::Bundle::mainBundle();
    struct Case {
        std::string name, type;
        std::optional<std::string> found;
    } cases[] = {
        {"logo", "png", dir.str() + "/logo.png"},
        {"logo.png", "png", dir.str() + "/logo.png"},
        {"logo.png", "", dir.str() + "/logo.png"},
        {"only-here", "txt", dir.str() + "/en.lproj/only-here.txt"},
        {"logo", "jpg", std::nullopt},
        {"", "png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(bundle->pathForResource(c.name, c.type), c.found) << c.name << "." << c.type;
}

TEST_F(BundleTest, localisedStringsFallBackToValueThenKey) {
    auto bundle = ns::Bundle::mainBundle();
    EXPECT_EQ(bundle->localizedStringForKey("hello", "ignored"), "Hello");
    EXPECT_EQ(bundle->localizedStringForKey("bye", "Goodbye"), "Goodbye");
    EXPECT_EQ(bundle->localizedStringForKey("bye", ""), "bye");
    EXPECT_EQ(bundle->localizedStringForKey("hello", std::nullopt, "Other"), "hello");
}

TEST_F(BundleTest, settingsComeFromTheFileUnlessTheEnvironmentSaysOtherwise) {
    testsupport::ScopedEnv noFeed{"CLIPVORA_FEED_HOST", std::nullopt};
    testsupport::ScopedEnv noAd{"CLIPVORA_AD_ENDPOINT", std::nullopt};
    EXPECT_EQ(ns::Settings::stringForKey("FEED_HOST"), "http://127.0.0.1:1");
    EXPECT_FALSE(ns::Settings::stringForKey("AD_ENDPOINT"));
    testsupport::ScopedEnv feed{"CLIPVORA_FEED_HOST", "http://127.0.0.1:2"};
    EXPECT_EQ(ns::Settings::stringForKey("FEED_HOST"), "http://127.0.0.1:2");
}

TEST(BuiltBundle, holdsTheAppInformationAndEverySetting) {
    testsupport::ScopedEnv bundleDir{"CLIPVORA_BUNDLE_DIR", std::nullopt};
    auto bundle = ns::Bundle::mainBundle();
    EXPECT_EQ(bundle->bundleIdentifier(), "com.clipvora.app");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleDisplayName"), PlistValue("Clipvora"));
    ASSERT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleVersion")->string());
    for (const char* key : {"FEED_HOST", "AD_ENDPOINT", "ANALYTICS_ENDPOINT", "STORE_HOST", "STORE_SECOND_HOST",
                            "REACHABILITY_PROBE"}) {
        testsupport::ScopedEnv unset{std::string("CLIPVORA_") + key, std::nullopt};
        EXPECT_TRUE(ns::Settings::stringForKey(key)) << key;
    }
}
