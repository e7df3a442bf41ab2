/*
 * Tests the system helpers of QXUtility. These cover the version from CLIPVORA_SYSTEM_VERSION and
 * its isIOS checks, boot time and uptime from ns::BootClock, and bundle information from
 * Info.plist under CLIPVORA_BUNDLE_DIR. They also cover paths under CLIPVORA_HOME and the create,
 * move and remove helpers. SystemTest gives each test fresh home, bundle and work directories and
 * writes the bundle's Info.plist in SetUp. FailingBootClock replaces the clock's query for its
 * lifetime so the failure paths can be reached.
 */
#include <gtest/gtest.h>

#include "QXUtility/QXUtility.h"
#include "platform/foundation/BootClock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "tests/support/TestSupport.h"

using ns::FileManager;

namespace {

class SystemTest : public ::testing::Test {
protected:
    // Info.plist is written in SetUp, so appVersion and appBundleId read "42" and
    // "org.example.sys".
    void SetUp() override {
        ASSERT_TRUE(ns::PropertyListSerialization::writeFile(
            bundle.str() + "/Info.plist",
            ns::PlistValue(ns::PlistValue::Dictionary{{"CFBundleIdentifier", ns::PlistValue("org.example.sys")},
                                                      {"CFBundleVersion", ns::PlistValue("42")}})));
    }
    // Writes the text into the work directory and returns the path. A failed write fails the test,
    // but the path is still returned.
    std::string file(const std::string& name, const std::string& text = "data") {
        std::string path = work.str() + "/" + name;
        EXPECT_TRUE(FileManager::writeAtomically(path, text));
        return path;
    }
    // "<missing>" marks a file that could not be read, so a comparison shows the file is absent
    // rather than empty.
    static std::string read(const std::string& path) { return FileManager::contentsAtPath(path).value_or("<missing>"); }

    testsupport::TempDir home, bundle, work;
    // The environment members follow the directories, so each path exists before it is set.
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    testsupport::ScopedEnv bundleEnv{"CLIPVORA_BUNDLE_DIR", bundle.str()};
};

struct FailingBootClock {
    // The replacement query returns the given answer on every call, and std::nullopt stands for a
    // failed query.
    explicit FailingBootClock(std::optional<ns::BootClock::TimeValue> answer) {
        ns::BootClock::setQueryForTesting([answer] { return answer; });
    }
    // Passing null puts back the real query, so later tests read the real clock.
    ~FailingBootClock() { ns::BootClock::setQueryForTesting(nullptr); }
};

}  // namespace

TEST(SystemVersion, testsFollowTheLeadingNumberOfTheSetting) {
    // In these cases, each isIOS check is true only for its own leading number, and 10.0 matches
    // none of them. An unset setting behaves as "9.3", and text that is not a version gives 0.
    struct Case {
        std::optional<std::string> setting;
        float value;
        bool ios6, ios7, ios8, ios9;
    } cases[] = {
        {"9.3.2", 9.3f, false, false, false, true}, {"10.0", 10.0f, false, false, false, false},
        {"6.1.6", 6.1f, true, false, false, false}, {"7.0", 7.0f, false, true, false, false},
        {"8.4", 8.4f, false, false, true, false},   {std::nullopt, 9.3f, false, false, false, true},
        {"garbage", 0.0f, false, false, false, false},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv env{"CLIPVORA_SYSTEM_VERSION", c.setting};
        // When the setting is unset, the version string falls back to "9.3".
        const std::string text = c.setting.value_or("9.3");
        EXPECT_EQ(QXUtility::iOSVersionString(), text);
        // The value keeps the major and minor numbers: "9.3.2" gives 9.3, and "6.1.6" gives 6.1.
        EXPECT_EQ(QXUtility::iOSVersionValue(), c.value) << text;
        EXPECT_EQ(QXUtility::isIOS6(), c.ios6) << text;
        EXPECT_EQ(QXUtility::isIOS7(), c.ios7) << text;
        EXPECT_EQ(QXUtility::isIOS8(), c.ios8) << text;
        EXPECT_EQ(QXUtility::isIOS9(), c.ios9) << text;
    }
}

TEST(SystemTime, uptimeIsPositiveAndNeverGoesBack) {
    double boot = QXUtility::systemBootTime();
    // Boot time is in seconds since 1970, so it is past 1e9 on a current clock.
    EXPECT_GT(boot, 1e9);
    EXPECT_DOUBLE_EQ(QXUtility::systemBootDate().timeIntervalSince1970(), boot);
    double first = QXUtility::systemUptime();
    double second = QXUtility::systemUptime();
    EXPECT_GT(first, 0);
    EXPECT_GE(second, first - 0.001);  // Two readings of the clocks may differ by their rounding.
}

TEST(SystemTime, failedOrEmptyBootQueryGivesZero) {
    // A failed query and a time of zero seconds plus 500 microseconds both make all three helpers
    // return 0.
    std::optional<ns::BootClock::TimeValue> answers[] = {std::nullopt, ns::BootClock::TimeValue{0, 500}};
    for (const auto& answer : answers) {
        FailingBootClock failing(answer);
        EXPECT_EQ(QXUtility::systemBootTime(), 0);
        EXPECT_EQ(QXUtility::systemBootDate().timeIntervalSince1970(), 0);
        EXPECT_EQ(QXUtility::systemUptime(), 0);
    }
    FailingBootClock fixed(ns::BootClock::TimeValue{1'000'000, 250'000});
    // The answer is 1,000,000 seconds plus 250,000 microseconds, which is 1000000.25.
    EXPECT_DOUBLE_EQ(QXUtility::systemBootTime(), 1'000'000.25);
}

TEST_F(SystemTest, appInformationComesFromTheMainBundle) {
    EXPECT_EQ(QXUtility::appVersion(), "42");
    EXPECT_EQ(QXUtility::appBundleId(), "org.example.sys");
    EXPECT_EQ(QXUtility::appInfo(std::string("CFBundleVersion")), ns::PlistValue("42"));
    // A missing key and a key that is not in Info.plist both give nothing.
    EXPECT_FALSE(QXUtility::appInfo(std::nullopt));
    EXPECT_FALSE(QXUtility::appInfo(std::string("Missing")));
}

TEST_F(SystemTest, pathsAreFormattedOntoTheHomeDirectory) {
    const std::string h = home.str();
    EXPECT_EQ(QXUtility::homeDir(), h);
    EXPECT_EQ(QXUtility::docDir(), h + "/Documents");
    EXPECT_EQ(QXUtility::tmpDir(), h + "/tmp");
    struct Case {
        std::optional<std::string> name;
        std::string documents, caches;
    } cases[] = {
        {std::nullopt, h + "/Documents/(null)", h + "/Library/Caches/(null)"},
        {"a/b", h + "/Documents/a/b", h + "/Library/Caches/a/b"},
        {"", h + "/Documents/", h + "/Library/Caches/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QXUtility::documentsPath(c.name), c.documents);
        EXPECT_EQ(QXUtility::cachesPath(c.name), c.caches);
    }
}

TEST_F(SystemTest, getDirPathCreatesOnlyWhereNothingIs) {
    const std::string nested = work.str() + "/x/y";
    // Missing parent directories are created as well.
    EXPECT_EQ(QXUtility::getDirPathCreateIfNeed(nested), nested);
    EXPECT_TRUE(FileManager::isDirectoryAtPath(nested));

    const std::string plain = file("plain", "keep");
    // An existing file is returned as it is, and its contents are left unchanged.
    EXPECT_EQ(QXUtility::getDirPathCreateIfNeed(plain), plain);
    EXPECT_EQ(read(plain), "keep");
    EXPECT_FALSE(QXUtility::getDirPathCreateIfNeed(std::nullopt));
}

TEST_F(SystemTest, moveIntoAMissingNestedDirectoryAndNeverOverwrite) {
    const std::string src = file("a.txt", "first");
    const std::string dir = work.str() + "/deep/er";
    // The target directory and its parents are created, and the source is gone afterwards.
    EXPECT_TRUE(QXUtility::moveItem(src, dir, std::string("b.txt")));
    EXPECT_EQ(read(dir + "/b.txt"), "first");
    EXPECT_FALSE(FileManager::fileExistsAtPath(src));

    const std::string again = file("b.txt", "second");
    // The name comes from the source, b.txt, which already exists in the target, so both files
    // stay where they are.
    EXPECT_FALSE(QXUtility::moveItem(again, dir));  // Same name, taken from the source.
    EXPECT_EQ(read(dir + "/b.txt"), "first");
    EXPECT_EQ(read(again), "second");

    // moveItemAtSrc takes a full target path and creates its missing parents.
    EXPECT_TRUE(QXUtility::moveItemAtSrc(again, work.str() + "/new/parent/c.txt"));
    EXPECT_EQ(read(work.str() + "/new/parent/c.txt"), "second");
}

TEST_F(SystemTest, unsafeOrMissingArgumentsMoveNothing) {
    const std::string src = file("src.txt");
    const std::string dir = work.str() + "/target";
    struct Case {
        std::optional<std::string> src, dir, name;
    } cases[] = {
        {std::nullopt, dir, std::string("n")}, {src, std::nullopt, std::string("n")},
        {src, dir, std::string("")},          {src, dir, std::string(".")},
        {src, dir, std::string("..")},        {src, dir, std::string("../escape")},
        {src, dir, std::string("a/b")},       {src, dir, std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(QXUtility::moveItem(c.src, c.dir, c.name)) << c.name.value_or("(null)");
        EXPECT_TRUE(FileManager::fileExistsAtPath(src));
    }
    // Targets of the root and a path ending in ".." are refused as well.
    EXPECT_FALSE(QXUtility::moveItemAtSrc(src, std::string("/")));
    EXPECT_FALSE(QXUtility::moveItemAtSrc(src, work.str() + "/.."));
    EXPECT_FALSE(QXUtility::moveItemAtSrc(src, std::nullopt));
    // No case wrote anything outside the work directory.
    EXPECT_FALSE(FileManager::fileExistsAtPath(work.str() + "/escape"));
}

TEST_F(SystemTest, moveToDocumentsTakesOnlyExistingFileAddresses) {
    // Only a file address that points to an existing file is moved.
    EXPECT_FALSE(QXUtility::moveItemToDocDir(ns::URL::URLWithString("http://127.0.0.1/a.mp4")));
    EXPECT_FALSE(QXUtility::moveItemToDocDir(ns::URL::fileURLWithPath(work.str() + "/missing.mp4")));
    EXPECT_FALSE(QXUtility::moveItemToDocDir(std::nullopt));

    const std::string src = file("clip.mp4", "video");
    EXPECT_TRUE(QXUtility::moveItemToDocDir(ns::URL::fileURLWithPath(src)));
    EXPECT_EQ(read(QXUtility::documentsPath(std::string("clip.mp4"))), "video");
    // A second file with the same name is refused, and the first copy stays in Documents.
    const std::string second = file("clip.mp4", "other");
    EXPECT_FALSE(QXUtility::moveItemToDocDir(ns::URL::fileURLWithPath(second)));
    EXPECT_EQ(read(QXUtility::documentsPath(std::string("clip.mp4"))), "video");

    // Removing the Documents directory also removes its contents. A missing path is passed too,
    // and the test only needs that call to return.
    QXUtility::removeItemAtPath(QXUtility::docDir());
    EXPECT_FALSE(FileManager::fileExistsAtPath(QXUtility::documentsPath(std::string("clip.mp4"))));
    QXUtility::removeItemAtPath(std::nullopt);
}
