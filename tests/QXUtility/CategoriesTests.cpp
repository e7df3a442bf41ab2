/*
 * Pins down the behaviour of the QXUtility category helpers: hex text and digests of byte data,
 * compact JSON for dictionaries, and string trimming, blank checks and fallbacks. It also checks
 * media address kinds, path component deletion, splitting time text into parts and seconds,
 * locale-aware number parsing and the skip-backup file attribute. Most tests walk a table of cases
 * and stream the input into each failure message, so a failing row names itself. The locale tests
 * set environment variables through testsupport::ScopedEnv objects scoped to each block.
 */
#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <vector>

#include "QXUtility/Categories/Data+QXUtility.h"
#include "QXUtility/Categories/Dictionary+QXUtility.h"
#include "QXUtility/Categories/String+QXUtility.h"
#include "QXUtility/Categories/URL+QXUtility.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(DataCategory, hexTextAndDigest) {
    EXPECT_EQ(QXCategories::toHexString(Bytes{}), "");
    // Upper-case hex, two digits per byte, with leading zeros kept.
    EXPECT_EQ(QXCategories::toHexString(Bytes{0x0A, 0xFF, 0x00}), "0AFF00");
    EXPECT_EQ(QXCategories::toHexString(Bytes{0x00, 0x7F, 0x80}), "007F80");

    // Digests come back as lower-case hex text.
    EXPECT_EQ(QXCategories::md5(Bytes{}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(QXCategories::md5(Bytes{'a', 'b', 'c'}), "900150983cd24fb0d6963f7d28e17f72");
    // A text without zero bytes digests the same as its bytes.
    EXPECT_EQ(QXCategories::md5(std::string("abc")), QXCategories::md5(Bytes{'a', 'b', 'c'}));
    // Data digests every byte; a text stops at its first zero byte.
    EXPECT_EQ(QXCategories::md5(Bytes{'a', 0, 'b'}), "70350f6027bce3713f6b76473084309b");
    EXPECT_EQ(QXCategories::md5(std::string("a\0b", 3)), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(DictionaryCategory, compactJsonOrTheEmptyText) {
    // The expected text lists keys in sorted order, has no spaces, and keeps non-ASCII text
    // unescaped.
    const nlohmann::json dictionary = {{"title", "新闻"}, {"n", 3}, {"list", {1, 2.5, nullptr}}, {"on", true}};
    EXPECT_EQ(QXCategories::toJSONString(dictionary),
              "{\"list\":[1,2.5,null],\"n\":3,\"on\":true,\"title\":\"新闻\"}");
    EXPECT_EQ(QXCategories::toJSONString(nlohmann::json::object()), "{}");
    // Only an object serialises; a top-level array gives the empty text.
    EXPECT_EQ(QXCategories::toJSONString(nlohmann::json::array({1})), "");
    // A NaN anywhere, even nested, empties the whole result rather than just its entry.
    EXPECT_EQ(QXCategories::toJSONString({{"x", {{"y", std::nan("")}}}}), "");
    EXPECT_EQ(QXCategories::toJSONString({{"x", std::numeric_limits<double>::infinity()}}), "");
    // An invalid byte in a string is replaced by a three-byte sequence rather than emptying the
    // result.
    EXPECT_EQ(QXCategories::toJSONString({{"bad", std::string("a\xFF")}}), "{\"bad\":\"a\xEF\xBF\xBD\"}");
}

TEST(StringCategory, trimBlankAndRescue) {
    // Leading and trailing blanks and line breaks go, multibyte ones included, while the inner
    // space stays.
    EXPECT_EQ(QXCategories::trim(" \t\n\r\xC2\xA0\xE2\x80\xA8 a b \n\xC2\x85"), "a b");
    // A byte that isn't valid text counts as content and survives; the trailing space still goes.
    EXPECT_EQ(QXCategories::trim("\xFF "), "\xFF");
    EXPECT_FALSE(QXCategories::isNotBlank(" \n \r\n "));
    EXPECT_TRUE(QXCategories::isNotBlank(" x "));

    using Opt = std::optional<std::string>;
    // Text that is only blanks counts as missing and takes the fallback.
    EXPECT_EQ(QXCategories::rescueString(Opt(" \n "), Opt("fallback")), Opt("fallback"));
    EXPECT_EQ(QXCategories::rescueString(std::nullopt, Opt("fallback")), Opt("fallback"));
    // With no fallback an empty text gives nothing.
    EXPECT_EQ(QXCategories::rescueString(Opt(""), std::nullopt), std::nullopt);
    // A non-blank text is returned as it was, untrimmed.
    EXPECT_EQ(QXCategories::rescueString(Opt(" kept "), Opt("fallback")), Opt(" kept "));
}

TEST(StringCategory, mediaAddressKinds) {
    struct Case {
        const char* text;
        bool cameraRoll, iPodLibrary, localhost;
    };
    // The scheme test is case-sensitive. A plain absolute path and a file address with an empty
    // host or the host "localhost" count as local; any other host, including a web address to a
    // loopback IP, does not.
    const std::vector<Case> cases = {
        {"assets-library://asset/asset.MOV?id=1", true, false, false},
        {"ipod-library://item/item.mp3?id=2", false, true, false},
        {"/var/mobile", false, false, true},
        {"file:///tmp/a.mp4", false, false, true},
        {"file://localhost/x", false, false, true},
        {"file://host/x", false, false, false},
        {"https://127.0.0.1/a.mp4", false, false, false},
        {"Assets-Library://asset", false, false, false},
        {"", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QXCategories::isCameraRollURL(c.text), c.cameraRoll) << c.text;
        EXPECT_EQ(QXCategories::isIPodLibraryURL(c.text), c.iPodLibrary) << c.text;
        EXPECT_EQ(QXCategories::isLocalhostURL(c.text), c.localhost) << c.text;
        // An address answers as its absolute text does.
        if (const auto url = ns::URL::URLWithString(c.text)) {
            EXPECT_EQ(QXCategories::isCameraRollURL(*url), c.cameraRoll) << c.text;
            EXPECT_EQ(QXCategories::isIPodLibraryURL(*url), c.iPodLibrary) << c.text;
            EXPECT_EQ(QXCategories::isLocalhostURL(*url), c.localhost) << c.text;
        }
    }
    // A file address made from a path with a space still counts as local.
    EXPECT_TRUE(QXCategories::isLocalhostURL(ns::URL::fileURLWithPath("/tmp/a b.mp4")));
}

TEST(StringCategory, deletingPathComponents) {
    struct Case {
        const char* path;
        const char* component;
        const char* expected;
    };
    // Every matching component goes, not just the first. Empty components and a trailing slash
    // vanish even when nothing matches, "/" as the component drops the leading root, and removing
    // the only component leaves "/".
    const std::vector<Case> cases = {
        {"/a/b/a/c", "a", "/b/c"},
        {"/a/b/a/c", "z", "/a/b/a/c"},
        {"a//b/", "z", "a/b"},
        {"/a/b", "/", "a/b"},
        {"/a", "a", "/"},
        {"", "a", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QXCategories::stringByDeletingPathComponent(c.path, c.component), c.expected) << c.path;
    }
}

TEST(StringCategory, timePartsAndSeconds) {
    struct Case {
        const char* text;
        const char* hour;
        const char* minute;
        const char* second;
        std::int32_t seconds;
    };
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    // Parts come from splitting on colons, right to left, and missing ones read "00". Empty text
    // leaves the second part empty, and more than three parts give all "00" and zero. Parts keep
    // their spaces, and each is read as far as it is numeric, so " 1x" counts 1 and "-5" counts
    // -5. The sum is clamped to the 32-bit range. For example, "1:02:03" gives 3600 + 120 + 3 =
    // 3723.
    const std::vector<Case> cases = {
        {"1:02:03", "1", "02", "03", 3723},
        {"02:03", "00", "02", "03", 123},
        {"45", "00", "00", "45", 45},
        {"", "00", "00", "", 0},
        {"1:2:3:4", "00", "00", "00", 0},
        {" 07: 1x:-5", " 07", " 1x", "-5", 7 * 3600 + 60 - 5},
        {"596523:14:08", "596523", "14", "08", kMax},  // 2^31 seconds: held, not wrapped
        {"99999999999999999999:0:0", "99999999999999999999", "0", "0", kMax},
        {"-99999999999:0:0", "-99999999999", "0", "0", kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QXCategories::extractHourString(c.text), c.hour) << c.text;
        EXPECT_EQ(QXCategories::extractMinuteString(c.text), c.minute) << c.text;
        EXPECT_EQ(QXCategories::extractSecondString(c.text), c.second) << c.text;
        EXPECT_EQ(QXCategories::timeStringToSeconds(c.text), c.seconds) << c.text;
    }
}

TEST(StringCategory, numberValueReadsTheTextInTheUsersLocale) {
    using V = std::optional<ns::PlistValue>;
    const V none;
    const struct {
        const char* locale;  // LANG; LC_ALL and LC_NUMERIC unset
        const char* text;
        V expected;
    } cases[] = {
        // The POSIX locale: a decimal point, no grouping.
        {"C", "12", V(ns::PlistValue(12))},
        {"C", "-3", V(ns::PlistValue(-3))},
        {"C", "1.5", V(ns::PlistValue(1.5))},
        {"C", "-0.25", V(ns::PlistValue(-0.25))},
        {"C", "1e3", V(ns::PlistValue(1000))},
        {"C", "99999999999999999999", V(ns::PlistValue(1e20))},
        {"C", "1,5", none},
        {"C", "1,234", none},
        {"C", "1.5x", none},
        {"C", " 1", none},
        {"C", "", none},
        {"C", "-", none},
        {"C", "inf", none},
        {"C", "NaN", none},
        {"C", "0x10", none},
        // A decimal-comma locale.
        {"de_DE.UTF-8", "1,5", V(ns::PlistValue(1.5))},
        {"de_DE.UTF-8", "-0,25", V(ns::PlistValue(-0.25))},
        {"de_DE.UTF-8", "12", V(ns::PlistValue(12))},
        {"de_DE.UTF-8", "1.5", none},
        // Locales with digits of their own read them, and plain digits too.
        {"ar_EG.UTF-8", "١٫٥", V(ns::PlistValue(1.5))},
        {"ar_EG.UTF-8", "٤٢", V(ns::PlistValue(42))},
        {"ar_EG.UTF-8", "42", V(ns::PlistValue(42))},
        {"hi_IN@numbers=deva", "१.५", V(ns::PlistValue(1.5))},
        {"hi_IN@numbers=deva", "1.5", V(ns::PlistValue(1.5))},
    };
    // With both variables unset, LANG alone picks the numeric locale for each case set inside the
    // loop.
    testsupport::ScopedEnv lcAll("LC_ALL", std::nullopt), lcNumeric("LC_NUMERIC", std::nullopt);
    for (const auto& c : cases) {
        testsupport::ScopedEnv lang("LANG", c.locale);
        EXPECT_EQ(QXCategories::numberValue(c.text), c.expected) << c.locale << " " << c.text;
    }
}

TEST(StringCategory, numberValueTakesTheNumericCategoryBeforeLangAndLcAllBeforeBoth) {
    testsupport::ScopedEnv lang("LANG", "C.UTF-8");
    {
        // LC_NUMERIC wins over LANG, so a comma reads as the decimal mark.
        testsupport::ScopedEnv lcAll("LC_ALL", std::nullopt), lcNumeric("LC_NUMERIC", "de_DE.UTF-8");
        EXPECT_EQ(QXCategories::numberValue("1,5"), std::optional<ns::PlistValue>(1.5));
    }
    {
        // LC_ALL wins over LC_NUMERIC, so the same text no longer parses.
        testsupport::ScopedEnv lcAll("LC_ALL", "C"), lcNumeric("LC_NUMERIC", "de_DE.UTF-8");
        EXPECT_EQ(QXCategories::numberValue("1,5"), std::nullopt);
    }
    {
        // The time category has no say in numbers.
        testsupport::ScopedEnv lcAll("LC_ALL", std::nullopt), lcNumeric("LC_NUMERIC", std::nullopt),
            lcTime("LC_TIME", "de_DE.UTF-8");
        EXPECT_EQ(QXCategories::numberValue("1,5"), std::nullopt);
    }
}

TEST(StringCategory, skipBackupMarksOnlyWhatExists) {
    testsupport::TempDir dir;
    const auto missing = dir.str() + "/missing";
    // A missing path gives false and is not created.
    EXPECT_FALSE(QXCategories::addSkipBackupAttribute(missing));
    EXPECT_FALSE(std::filesystem::exists(missing));

    EXPECT_FALSE(QXCategories::addSkipBackupAttribute(""));  // not the working directory
    // A path with an embedded zero byte is refused.
    EXPECT_FALSE(QXCategories::addSkipBackupAttribute(dir.str() + std::string("\0/x", 3)));
    // A web address whose path happens to exist here names nothing of ours.
    EXPECT_FALSE(QXCategories::addSkipBackupAttribute(*ns::URL::URLWithString("http://127.0.0.1" + dir.str())));
    // None of the refused calls left the attribute on the directory.
    EXPECT_EQ(getxattr(dir.str().c_str(), "user.xdg.robots.backup", nullptr, 0), -1);

    const auto file = dir.str() + "/clip.mp4";
    std::ofstream(file) << "x";
    // The file is marked by its path text and the directory through a file address, so both
    // overloads are covered.
    for (const auto& path : {file, dir.str()}) {
        const bool marked = path == file ? QXCategories::addSkipBackupAttribute(path)
                                         : QXCategories::addSkipBackupAttribute(ns::URL::fileURLWithPath(path));
        char value[16] = {};
        const auto size = getxattr(path.c_str(), "user.xdg.robots.backup", value, sizeof value);
        // A file system without user attributes answers false and keeps nothing.
        EXPECT_EQ(marked, size == 5) << path;
        if (marked) {
            // The stored value is the five-byte text "false".
            EXPECT_EQ(std::string(value, 5), "false") << path;
        }
    }
}

}  // namespace
