/*
 * Tests the preferences store that keeps typed values in a property-list file. The first test
 * checks how the container directory is chosen and that it is made. The rest check that values
 * survive a new object on the same file, how typed readers convert what is stored, and that values
 * the file cannot hold are refused. They also check that damaged files, killed writers, concurrent
 * writers and a load that failed for a while lose no keys. A new UserDefaults on the same path
 * stands for the next launch or another process, so the tests check the file and not one object's
 * memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/StoreChecks.h"
#include "tests/support/TestSupport.h"

using ns::PlistValue;
using ns::UserDefaults;

TEST(Home, containerComesFromTheFirstSourceThatIsSet) {
    testsupport::TempDir dir;
    // Each row sets or unsets the three variables. The first row shows a trailing slash dropped
    // from CLIPVORA_HOME, and the third shows that a relative XDG_DATA_HOME is passed over for
    // HOME.
    struct Case {
        std::optional<std::string> own, xdg, home;
        std::string expected;
    } cases[] = {
        {dir.str() + "/own/", dir.str() + "/xdg", dir.str() + "/home", dir.str() + "/own"},
        {std::nullopt, dir.str() + "/xdg", dir.str() + "/home", dir.str() + "/xdg/clipvora"},
        {std::nullopt, "relative/xdg", dir.str() + "/home", dir.str() + "/home/.local/share/clipvora"},
        {std::nullopt, std::nullopt, dir.str() + "/home", dir.str() + "/home/.local/share/clipvora"},
    };
    for (const auto& c : cases) {
        // The variables are scoped to one iteration, so one case's values do not reach the next.
        testsupport::ScopedEnv own{"CLIPVORA_HOME", c.own}, xdg{"XDG_DATA_HOME", c.xdg}, home{"HOME", c.home};
        EXPECT_EQ(ns::Home::directory(), c.expected);
        // Asking for the directory also creates these standard subfolders.
        for (const char* sub : {"/Documents", "/Library/Caches", "/Library/Preferences", "/tmp"})
            EXPECT_TRUE(ns::FileManager::isDirectoryAtPath(c.expected + sub)) << c.expected << sub;
    }
}

TEST(UserDefaults, everyKindPersistsAcrossAFreshObjectAndAReload) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/prefs.plist";
    {
        // The inner block ends this object before the file is opened again, so every read below
        // comes from the file.
        UserDefaults defaults(path);
        // Setters take the value first and the key second: here "text" is stored under key "s".
        defaults.setString("text", "s");
        defaults.setInteger(-7, "i");
        defaults.setDouble(0.25, "d");
        defaults.setBool(true, "b");
        defaults.setDate(1'600'000'000.5, "when");
        defaults.setStringArray({"a", "b"}, "list");
        defaults.setObject(PlistValue(PlistValue::Dictionary{{"k", PlistValue("v")}}), "dict");
        defaults.setString("gone", "removed");
        defaults.removeObjectForKey("removed");
    }
    UserDefaults again(path);
    EXPECT_EQ(again.stringForKey("s"), "text");
    EXPECT_EQ(again.integerForKey("i"), -7);
    EXPECT_DOUBLE_EQ(again.doubleForKey("d"), 0.25);
    EXPECT_TRUE(again.boolForKey("b"));
    // Dates come back as seconds with their fraction kept, here .5.
    EXPECT_EQ(again.dateForKey("when"), 1'600'000'000.5);
    EXPECT_EQ(again.stringArrayForKey("list"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(again.dictionaryForKey("dict")->at("k"), PlistValue("v"));
    EXPECT_FALSE(again.objectForKey("removed"));

    // Another writer changes the file; reload shows it, in-memory values are dropped.
    UserDefaults other(path);
    other.setString("changed", "s");
    // A write by another object does not reach this one's memory by itself.
    EXPECT_EQ(again.stringForKey("s"), "text");
    again.reload();
    EXPECT_EQ(again.stringForKey("s"), "changed");
}

TEST(UserDefaults, typedReadsConvertLikeThePhone) {
    testsupport::TempDir dir;
    UserDefaults defaults(dir.str() + "/prefs.plist");
    defaults.setString(" +0012", "numText");
    defaults.setString("no", "noText");
    defaults.setDouble(3.9, "real");
    defaults.setInteger(0, "zero");
    defaults.setDate(5, "date");
    defaults.setObject(PlistValue(PlistValue::Array{PlistValue("a"), PlistValue(1)}), "mixed");

    // Each row gives the expected integer and bool reading of a key and whether a string reading
    // exists. For example, " +0012" reads as 12 and true, 3.9 reads as 3 with no string, and a
    // date reads as 0 and false.
    struct Case {
        const char* key;
        std::int64_t integer;
        bool boolean;
        bool hasString;
    } cases[] = {
        {"numText", 12, true, true}, {"noText", 0, false, true}, {"real", 3, true, false},
        {"zero", 0, false, false},   {"date", 0, false, false},  {"missing", 0, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.integerForKey(c.key), c.integer) << c.key;
        EXPECT_EQ(defaults.boolForKey(c.key), c.boolean) << c.key;
        EXPECT_EQ(defaults.stringForKey(c.key).has_value(), c.hasString) << c.key;
    }
    // An array holding a number is not a string array, and a stored double is not a date.
    EXPECT_FALSE(defaults.stringArrayForKey("mixed"));
    EXPECT_FALSE(defaults.dateForKey("real"));
}

namespace {

// Each call is a fresh object on the file, as the next launch (or another process) would make.
testsupport::StoreUnderTest preferencesIn(const std::string& dir) {
    const std::string path = dir + "/prefs.plist";
    // The writer and the reader each build their own UserDefaults, so calls share nothing in
    // memory; the last field is left null.
    return {"preferences", path,
            [path](const std::string& key, const std::string& value) { return UserDefaults(path).setString(value, key); },
            [path](const std::string& key) { return UserDefaults(path).stringForKey(key); },
            nullptr};
}

}  // namespace

// The shared checks call preferencesIn for a fresh store in each directory they use.
TEST(UserDefaults, everyDamagedFileHasItsDocumentedOutcome) { testsupport::expectDocumentedFaultOutcomes(preferencesIn); }

TEST(UserDefaults, aWriterKilledAtAnyPointLeavesTheOldOrTheNewValue) {
    testsupport::expectCrashConsistency(preferencesIn, 160);
}

TEST(UserDefaults, twoProcessesWritingAtOnceKeepEveryKey) { testsupport::expectConcurrentWritesKept(preferencesIn, 60); }

// A load that failed for a passing reason (here: no file descriptors left) leaves the object
// empty; its next write re-reads the file and keeps every key, where writing its empty memory
// would have lost them.
TEST(UserDefaults, aLoadThatFailedForAWhileLosesNothingAtTheNextWrite) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/prefs.plist";
    ASSERT_TRUE(UserDefaults(path).setString("one", "a"));
    ASSERT_TRUE(UserDefaults(path).setString("two", "b"));
    testsupport::ConsoleCapture console;
    // Reports start at 1 and are compared as an ordered list, so the check covers both which steps
    // happened and their order.
    enum Report : long { EmptyWhileStarved = 1, RefusedWhileStarved, WrittenAfterwards };
    auto child = testsupport::ChildProcess::start([&](const testsupport::ChildProcess::Report& report) {
        testsupport::DescriptorStarvation starved;
        UserDefaults defaults(path);
        const bool empty = defaults.dictionaryRepresentation().empty();
        // While starved, the write must fail rather than save the empty memory over "a" and "b".
        const bool refused = !defaults.setString("lost", "c");
        starved.end();
        if (empty) report(EmptyWhileStarved);
        if (refused) report(RefusedWhileStarved);
        // Once descriptors are back, the write re-reads the file first, so "a" and "b" end up
        // stored beside "c".
        if (defaults.setString("three", "c")) report(WrittenAfterwards);
    });
    child->release();
    std::vector<long> reports;
    while (auto r = child->next()) reports.push_back(*r);
    // A nonzero exit status fails the test and prints what the child wrote to the console.
    ASSERT_EQ(child->wait(), 0) << console.text();

    EXPECT_EQ(reports, (std::vector<long>{EmptyWhileStarved, RefusedWhileStarved, WrittenAfterwards}));
    EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(),
              (PlistValue::Dictionary{{"a", PlistValue("one")}, {"b", PlistValue("two")}, {"c", PlistValue("three")}}));
    // The failed load prints the system's message for running out of file descriptors.
    EXPECT_TRUE(console.contains("Too many open files")) << console.text();
}

TEST(UserDefaults, objectsOnOneFileMergeTheirChanges) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/prefs.plist";
    UserDefaults first(path), second(path);
    ASSERT_TRUE(first.setString("one", "a"));
    ASSERT_TRUE(second.setString("two", "b"));  // second never saw "a" in memory
    // Removing a key that is absent still counts as a successful write. This write also brings "b"
    // from the file into first's memory, which the read of "b" below depends on.
    ASSERT_TRUE(first.removeObjectForKey("missing"));

    EXPECT_EQ(UserDefaults(path).stringForKey("a"), "one");
    EXPECT_EQ(UserDefaults(path).stringForKey("b"), "two");
    EXPECT_EQ(second.stringForKey("a"), "one");  // what the file held came in with the write
    EXPECT_EQ(first.stringForKey("b"), "two");

    EXPECT_FALSE(second.setObjectIfAbsent(PlistValue(true), "a"));
    EXPECT_TRUE(second.setObjectIfAbsent(PlistValue(true), "c"));
    // first never held "c" in memory, yet it is refused. The absence check is therefore made
    // against the file as re-read at the write, and the stored true stays.
    EXPECT_FALSE(first.setObjectIfAbsent(PlistValue(false), "c"));
    EXPECT_EQ(UserDefaults(path).objectForKey("c"), PlistValue(true));
}

// libplist cuts a text at a NUL, and the binary form has no way to keep bytes that are not
// UTF-8: such a change is refused instead of stored cut, and the rest of the store stays. So is
// one the file could not be read back with: nested too deep, or too large for a store.
TEST(UserDefaults, valuesTheFileCouldNotKeepAreRefused) {
    const std::string nul("a\0b", 3);
    PlistValue deep(PlistValue::Array{});
    // The loop starts from one empty array and wraps it kMaximumNesting times, so with a limit of
    // N the value is N+1 levels deep.
    for (int i = 0; i < ns::PropertyListSerialization::kMaximumNesting; ++i) deep = PlistValue(PlistValue::Array{deep});
    const char* refused = "refuse the change under";
    struct Case {
        const char* name;
        std::string key;
        PlistValue value;
        // The text the refusal must print to the console.
        const char* line;
    } cases[] = {
        {"NUL in the key", nul, PlistValue("v"), refused},
        {"NUL in a text", "k", PlistValue(nul), refused},
        {"NUL in a listed text", "k", PlistValue(PlistValue::Array{PlistValue(nul)}), refused},
        {"NUL in a nested key", "k", PlistValue(PlistValue::Dictionary{{nul, PlistValue(1)}}), refused},
        {"key that is not UTF-8", "\xc3(", PlistValue("v"), refused},
        {"text that is not UTF-8", "k", PlistValue("\xed\xa0\x80"), refused},
        {"nested a level past the limit", "k", deep, refused},
        {"larger than a store may be", "k", PlistValue(std::string(ns::StoreFile::kMaximumBytes, 'x')),
         "more than a store may hold"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh directory holding only "a", so the file must still hold just that
        // key after the refusal.
        testsupport::TempDir dir;
        const std::string path = dir.str() + "/prefs.plist";
        ASSERT_TRUE(UserDefaults(path).setString("kept", "a"));
        testsupport::ConsoleCapture console;

        UserDefaults defaults(path);
        EXPECT_FALSE(defaults.setObject(c.value, c.key)) << c.name;
        // The key is absent here, so only the value check can stop setObjectIfAbsent.
        EXPECT_FALSE(defaults.setObjectIfAbsent(c.value, c.key)) << c.name;

        EXPECT_TRUE(console.contains(c.line)) << c.name << ": " << console.text();
        EXPECT_EQ(UserDefaults(path).dictionaryRepresentation(), (PlistValue::Dictionary{{"a", PlistValue("kept")}}))
            << c.name;
    }
}

TEST(UserDefaults, standardStoreLivesInTheContainersPreferences) {
    testsupport::TempDir home;
    testsupport::ScopedEnv env{"CLIPVORA_HOME", home.str()};
    // With no bundle directory set, the file name is expected to be the one checked below.
    testsupport::ScopedEnv bundle{"CLIPVORA_BUNDLE_DIR", std::nullopt};
    auto defaults = UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->filePath(), home.str() + "/Library/Preferences/com.clipvora.app.plist");
    // Repeated calls under the same container return the same shared object.
    EXPECT_EQ(UserDefaults::standardUserDefaults(), defaults);
    defaults->setInteger(5, "launches");
    EXPECT_EQ(UserDefaults(defaults->filePath()).integerForKey("launches"), 5);

    testsupport::TempDir otherHome;
    // Under a new container, standardUserDefaults answers from that container's file, which has no
    // "launches", so the read gives 0.
    testsupport::ScopedEnv other{"CLIPVORA_HOME", otherHome.str()};
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey("launches"), 0);
}
