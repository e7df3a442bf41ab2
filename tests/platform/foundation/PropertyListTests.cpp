/*
 * Tests PropertyListSerialization's reading and writing of XML and binary property lists, and the
 * Bundle and Settings lookups built on property-list files. It also checks that texts and nesting
 * the library cannot keep are refused. Documents are built either as PlistValue trees or as raw
 * bytes from the test-support builder, then written, read back and compared. Reading and writing
 * are held to the same limits, so whatever one side refuses, the other refuses too.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/Settings.h"
#include "tests/support/BinaryPlistBuilder.h"
#include "tests/support/TestSupport.h"

using ns::PlistValue;
using ns::PropertyListSerialization;
using Format = PropertyListSerialization::Format;

namespace {

// Holds one entry for each value kind that must round trip. These are a text with non-ASCII and
// XML-special characters, a negative integer and one beyond 32 bits, a real, a boolean, and a
// date. There is also data containing a 255 byte, a mixed array, and a nested dictionary with an
// empty array and false.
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
        // A missing key compares as an empty PlistValue and fails. The size check below catches
        // any extra keys.
        for (const auto& [key, value] : *doc.dictionary())
            EXPECT_EQ(back->find(key) ? *back->find(key) : PlistValue(), value)
                << key << (format == Format::Xml ? " in xml" : " in binary");
        EXPECT_EQ(back->dictionary()->size(), doc.dictionary()->size());
    }
}

TEST(PropertyList, bytesThatAreNoPropertyListGiveNothing) {
    // Empty input, plain text, an XML document cut off inside its dictionary, and a few bytes
    // after the binary header must all read as nothing.
    for (std::string_view bad : {"", "not a plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
                                 "bplist00\x01\x02"}) {
        EXPECT_FALSE(PropertyListSerialization::propertyListWithData(bad)) << bad;
    }
    // An empty PlistValue has no written form.
    EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(PlistValue()));
}

// libplist cuts texts at a NUL and aborts on a key holding one; a text that is not UTF-8 has no
// form to be written back in. Files holding either read as no property list, and the control
// rows show the same objects read when their texts are clean.
TEST(PropertyList, textsThatCannotBeKeptMakeTheBytesNoPropertyList) {
    namespace bplist = testsupport::bplist;
    using std::literals::string_literals::operator""s;
    using std::literals::string_view_literals::operator""sv;
    struct Case {
        const char* name;
        std::string bytes;
        bool reads;
    };
    const std::string xmlHead = "<?xml version=\"1.0\"?><plist><dict>";
    // Each refused row changes one text of a clean row, in a key or a value and in binary or XML.
    // The only exception is the last row, which damages the binary trailer instead.
    const Case cases[] = {
        {"clean binary", bplist::oneEntry(bplist::utf16Text(u"k\u00e9y"), bplist::asciiText("v")), true},
        {"clean xml", xmlHead + "<key>k</key><string>v</string></dict></plist>", true},
        {"NUL in a UTF-16 key", bplist::oneEntry(bplist::utf16Text(u"k\0y"sv), bplist::asciiText("v")), false},
        {"NUL in a UTF-16 text", bplist::oneEntry(bplist::asciiText("k"), bplist::utf16Text(u"v\0w"sv)), false},
        {"NUL in an ASCII key", bplist::oneEntry(bplist::asciiText("k\0y"s), bplist::asciiText("v")), false},
        {"NUL in an ASCII text", bplist::oneEntry(bplist::asciiText("k"), bplist::asciiText("v\0w"s)), false},
        {"lone high surrogate", bplist::oneEntry(bplist::utf16Text(u"k\xd800"), bplist::asciiText("v")), false},
        {"lone low surrogate", bplist::oneEntry(bplist::asciiText("k"), bplist::utf16Text(u"\xdc00v")), false},
        {"ASCII text that is not UTF-8", bplist::oneEntry(bplist::asciiText("k"), bplist::asciiText("\xff")), false},
        {"NUL in an XML text", xmlHead + "<key>k</key><string>v\0w</string></dict></plist>"s, false},
        {"NUL in an XML key", xmlHead + "<key>k\0y</key><string>v</string></dict></plist>"s, false},
        {"XML key that is not UTF-8", xmlHead + "<key>k\xc3</key><string>v</string></dict></plist>", false},
        {"binary table beyond the end",
         [&] {
             // Starts from a clean one-entry file, so the single patched byte is the only reason
             // the read fails.
             auto bytes = bplist::oneEntry(bplist::asciiText("k"), bplist::asciiText("v"));
             bytes[bytes.size() - 32 + 8] = '\x7f';  // the top byte of the object count
             return bytes;
         }(),
         false},
    };
    for (const auto& c : cases) {
        const auto plist = PropertyListSerialization::propertyListWithData(c.bytes);
        EXPECT_EQ(plist.has_value(), c.reads) << c.name;
    }
}

TEST(PropertyList, textsThatCannotBeKeptAreNotWritten) {
    // The explicit length of 3 keeps the NUL and the b; built from the literal alone, the string
    // would stop at the NUL.
    const std::string nul("a\0b", 3);
    // A NUL key, a NUL value, a bad text inside an otherwise fine array, and a key whose bytes are
    // refused as text. Each must be refused by the check and by both writers.
    const PlistValue refused[] = {
        PlistValue(PlistValue::Dictionary{{nul, PlistValue(1)}}),
        PlistValue(PlistValue::Dictionary{{"k", PlistValue(nul)}}),
        PlistValue(PlistValue::Array{PlistValue("ok"), PlistValue("\xc3")}),
        PlistValue(PlistValue::Dictionary{{"\xed\xa0\x80", PlistValue(1)}}),
    };
    for (const auto& value : refused) {
        EXPECT_FALSE(PropertyListSerialization::isValidPropertyList(value));
        for (Format format : {Format::Xml, Format::Binary})
            EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(value, format));
    }
    // Texts beyond the basic plane go through UTF-16 in the binary form and come back whole.
    const PlistValue wide(PlistValue::Dictionary{{"\xf0\x9f\x8e\xac clip", PlistValue("视频 \xf0\x9f\x98\x80")}});
    ASSERT_TRUE(PropertyListSerialization::isValidPropertyList(wide));
    for (Format format : {Format::Xml, Format::Binary}) {
        const auto bytes = PropertyListSerialization::dataWithPropertyList(wide, format);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(PropertyListSerialization::propertyListWithData(*bytes), wide);
    }
}

namespace {

std::string xmlArrays(int levels) {
    std::string text = "<?xml version=\"1.0\"?><plist>";
    // Each level adds 7 bytes for "<array>" and 8 for "</array>", so 15 per level, plus 8 for
    // "</plist>". For 300,000 levels that reserves about 4.5 MB up front.
    text.reserve(text.size() + 15 * static_cast<std::size_t>(levels) + 8);
    for (int i = 0; i < levels; ++i) text += "<array>";
    for (int i = 0; i < levels; ++i) text += "</array>";
    return text + "</plist>";
}

// Arrays in arrays, `levels` deep.
PlistValue nested(int levels) {
    PlistValue value(PlistValue::Array{});
    // Starts with one empty array and wraps it levels - 1 times, so nested(1) is a single empty
    // array. Levels below 1 give the same result.
    for (int i = 1; i < levels; ++i) value = PlistValue(PlistValue::Array{value});
    return value;
}

}  // namespace

// libplist reads and frees by recursion, and reads a binary object again for each reference to
// it: a deep or a shared file is refused before it reads it, and the limit holds both ways.
TEST(PropertyList, nestingPastTheLimitMakesTheBytesNoPropertyList) {
    namespace bplist = testsupport::bplist;
    constexpr int limit = PropertyListSerialization::kMaximumNesting;
    std::string endsHiddenInComments = "<?xml version=\"1.0\"?><plist>";
    // Each of the limit + 1 opening tags is followed by a comment holding a closing tag. A reader
    // that counted tags inside comments would take the depth to be 1 and accept a file that is
    // really one level past the limit.
    for (int i = 0; i <= limit; ++i) endsHiddenInComments += "<array><!--</array>-->";
    for (int i = 0; i <= limit; ++i) endsHiddenInComments += "</array>";
    struct Case {
        const char* name;
        std::string bytes;
        bool reads;
    };
    // The comment-and-CDATA row holds the deep markup only as a comment and as string text, so it
    // has a single real array and must read. The sharing rows reuse arrays by reference, and the
    // self-holding array forms a cycle.
    const Case cases[] = {
        {"XML at the limit", xmlArrays(limit), true},
        {"XML a level past it", xmlArrays(limit + 1), false},
        {"XML 300,000 levels deep, past what freeing libplist's tree takes", xmlArrays(300'000), false},
        {"XML with start tags in a comment and a CDATA section",
         "<?xml version=\"1.0\"?><plist><array><!--" + xmlArrays(limit + 1) + "--><string><![CDATA[" +
             xmlArrays(limit + 1) + "]]></string></array></plist>",
         true},
        {"XML with its end tags in comments", endsHiddenInComments, false},
        {"binary at the limit", bplist::nestedArrays(limit), true},
        {"binary a level past it", bplist::nestedArrays(limit + 1), false},
        {"binary 40,000 levels deep", bplist::nestedArrays(40'000), false},
        {"binary sharing a few arrays", bplist::nestedArrays(4, 2), true},
        {"binary sharing arrays into 2^60 of them", bplist::nestedArrays(60, 2), false},
        {"binary array holding itself", bplist::file({std::string("\xa1\x00", 2)}), false},
    };
    for (const auto& c : cases) {
        const auto plist = PropertyListSerialization::propertyListWithData(c.bytes);
        EXPECT_EQ(plist.has_value(), c.reads) << c.name;
    }

    // What could not be read back is not written either.
    EXPECT_TRUE(PropertyListSerialization::isValidPropertyList(nested(limit)));
    EXPECT_FALSE(PropertyListSerialization::isValidPropertyList(nested(limit + 1)));
    for (Format format : {Format::Xml, Format::Binary}) {
        const auto bytes = PropertyListSerialization::dataWithPropertyList(nested(limit), format);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(PropertyListSerialization::propertyListWithData(*bytes), nested(limit));
        EXPECT_FALSE(PropertyListSerialization::dataWithPropertyList(nested(limit + 1), format));
    }
}

// Enough objects that references take four bytes and the file is past 64 KiB: the sizes the
// binary form picks for its numbers grow with it.
TEST(PropertyList, aLargeKeyCountSurvivesBothFileForms) {
    PlistValue::Dictionary keys;
    // i times -99,991 is 0 at i = 0 and reaches about -3.3 billion at i = 32,999, which is past
    // the 32-bit range. The integers in the file therefore need different widths.
    for (int i = 0; i < 33'000; ++i) keys.emplace("key " + std::to_string(i), PlistValue(std::int64_t{i} * -99'991));
    keys.emplace("视频", PlistValue(std::string(300, 'x')));
    const PlistValue doc(keys);
    for (Format format : {Format::Xml, Format::Binary}) {
        const auto bytes = PropertyListSerialization::dataWithPropertyList(doc, format);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(PropertyListSerialization::propertyListWithData(*bytes), doc);
    }
}

// Each test gets a fresh directory laid out as a bundle. It holds an Info.plist with three keys, a
// settings file, an English strings table, and one resource at the top level and one in the
// localisation folder.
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
        // Created first, since the strings table and only-here.txt are written into it.
        std::filesystem::create_directories(dir.path() / "en.lproj");
        ASSERT_TRUE(PropertyListSerialization::writeFile(
            dir.str() + "/en.lproj/Localizable.strings",
            PlistValue(PlistValue::Dictionary{{"hello", PlistValue("Hello")}})));
        ASSERT_TRUE(ns::FileManager::writeAtomically(dir.str() + "/logo.png", "png"));
        ASSERT_TRUE(ns::FileManager::writeAtomically(dir.str() + "/en.lproj/only-here.txt", "t"));
    }

    // Declared before bundleDir, so the directory exists when its path goes into the environment.
    // It is removed only after the variable has been restored.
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
    // Exactly the three keys that were written, so loading adds nothing to the info dictionary.
    EXPECT_EQ(bundle->infoDictionary().size(), 3u);
}

TEST_F(BundleTest, resourcesAreFoundAtTopLevelAndInLocalisationFolders) {
    auto bundle = ns::Bundle::mainBundle();
    // A name that already ends in the type, or one given with an empty type, finds the same file.
    // The localisation folder is searched as well. A wrong type or an empty name finds nothing.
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
    // With "Other" as the third argument, even "hello" is not found, and with no value given the
    // key itself comes back.
    EXPECT_EQ(bundle->localizedStringForKey("hello", std::nullopt, "Other"), "hello");
}

TEST_F(BundleTest, settingsComeFromTheFileUnlessTheEnvironmentSaysOtherwise) {
    // The override variables are cleared first, so the environment running the tests cannot change
    // the values expected from the file.
    testsupport::ScopedEnv noFeed{"CLIPVORA_FEED_HOST", std::nullopt};
    testsupport::ScopedEnv noAd{"CLIPVORA_AD_ENDPOINT", std::nullopt};
    EXPECT_EQ(ns::Settings::stringForKey("FEED_HOST"), "http://127.0.0.1:1");
    EXPECT_FALSE(ns::Settings::stringForKey("AD_ENDPOINT"));
    // Once set, the prefixed environment variable wins over the file.
    testsupport::ScopedEnv feed{"CLIPVORA_FEED_HOST", "http://127.0.0.1:2"};
    EXPECT_EQ(ns::Settings::stringForKey("FEED_HOST"), "http://127.0.0.1:2");
}

TEST(BuiltBundle, holdsTheAppInformationAndEverySetting) {
    // Clearing the directory variable makes mainBundle read the built bundle rather than a test
    // directory.
    testsupport::ScopedEnv bundleDir{"CLIPVORA_BUNDLE_DIR", std::nullopt};
    auto bundle = ns::Bundle::mainBundle();
    EXPECT_EQ(bundle->bundleIdentifier(), "com.clipvora.app");
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleDisplayName"), PlistValue("Clipvora"));
    ASSERT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleVersion"));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("CFBundleVersion")->string());
    for (const char* key : {"FEED_HOST", "AD_ENDPOINT", "ANALYTICS_ENDPOINT", "STORE_HOST", "STORE_SECOND_HOST",
                            "REACHABILITY_PROBE"}) {
        // Each override is cleared, so the setting must come from the bundle's own file.
        testsupport::ScopedEnv unset{std::string("CLIPVORA_") + key, std::nullopt};
        EXPECT_TRUE(ns::Settings::stringForKey(key)) << key;
    }
}
