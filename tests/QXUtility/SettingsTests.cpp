/*
 * Tests the settings helpers of QXUtility and the QXStore wrapper against the standard user
 * defaults. Each test sets its own home directory through CLIPVORA_HOME, so the defaults start
 * empty. getBoolSetting reads stored texts, numbers and booleans as a bool. isFirstTouch returns
 * true the first time a key is asked and records the key; this must hold across a reload, across a
 * period when the bundle could not be read, and between two processes running at once. The
 * StoreWarnings fixture hooks a capturing logger with the JRM formatter into the shared log to
 * check the warnings QXStore emits when a key is missing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <vector>

#include "QXUtility/QXUtility+Settings.h"
#include "QXUtility/Store/QXStore.h"
#include "logformatter/JRMLogFormatter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/sdk/logging/Log.h"
#include "tests/support/TestSupport.h"

namespace {

// The log's shared date formatter takes the user's locale at its first use in the process; lines
// in this program carry the POSIX locale's digits, whatever the machine's locale is.
class PosixLocale : public ::testing::Environment {
public:
    // The locale is set before any test runs, so the formatter's first use already sees the C
    // locale.
    void SetUp() override { setenv("LC_ALL", "C", 1); }
};
// gtest takes ownership of the registered environment. The pointer is kept only so that the
// registration runs during static initialisation.
[[maybe_unused]] const auto* const kPosixLocale = ::testing::AddGlobalTestEnvironment(new PosixLocale);

// Each test gets its own home container, so the standard user defaults start empty.
class Preferences : public ::testing::Test {
protected:
    testsupport::TempDir home_;
    // This member is declared after home_, and members are built in declaration order, so the
    // directory exists before its path is put into the environment.
    testsupport::ScopedEnv env_{"CLIPVORA_HOME", home_.str()};

    // The standard defaults are looked up on every call rather than held by the fixture.
    std::shared_ptr<ns::UserDefaults> defaults() { return ns::UserDefaults::standardUserDefaults(); }
};

// Captures what reaches the process-wide log while the fixture lives.
class StoreWarnings : public Preferences {
protected:
    void SetUp() override {
        capture_->setLogFormatter(JRMLogFormatter::init());
        // The logger is added in SetUp and removed in TearDown, so no capture remains on the
        // shared log after the test.
        sdk::Log::shared().addLogger(capture_);
    }
    void TearDown() override { sdk::Log::shared().removeLogger(capture_); }
    std::vector<std::string> lines() {
        // The log is flushed first, so the lines logged by the calls under test are in the
        // capture.
        sdk::Log::shared().flush();
        return capture_->lines();
    }

    std::shared_ptr<sdk::CapturingLogger> capture_ = std::make_shared<sdk::CapturingLogger>();
};

TEST_F(Preferences, boolSettingReadsTextsAndNumbers) {
    struct Case {
        const char* name;
        ns::PlistValue stored;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"signedZeroPaddedText", ns::PlistValue(" +0012"), true},
        {"yesText", ns::PlistValue("YES"), true},
        {"trueText", ns::PlistValue("true"), true},
        {"noText", ns::PlistValue("no"), false},
        {"zeroText", ns::PlistValue("0"), false},
        {"emptyText", ns::PlistValue(""), false},
        {"zero", ns::PlistValue(0), false},
        {"seven", ns::PlistValue(7), true},
        {"half", ns::PlistValue(0.5), true},
        {"false", ns::PlistValue(false), false},
        {"true", ns::PlistValue(true), true},
        {"date", ns::PlistValue(ns::PlistValue::Date{1e9}), false},
        {"data", ns::PlistValue(ns::PlistValue::Data{1}), false},
    };
    for (const auto& c : cases) {
        // Every case writes the same key, so each read sees only the value just stored.
        QXUtility::setBoolSetting(c.stored, std::string("setting"));
        EXPECT_EQ(QXUtility::getBoolSetting(std::string("setting")), c.expected) << c.name;
    }
    EXPECT_FALSE(QXUtility::getBoolSetting(std::string("nothingStored")));
    // A key that was never stored and a missing key both read false.
    EXPECT_FALSE(QXUtility::getBoolSetting(std::nullopt));
}

TEST_F(Preferences, boolSettingWithoutValueOrKeyStoresNothing) {
    QXUtility::setBoolSetting(std::nullopt, std::string("k"));
    QXUtility::setBoolSetting(ns::PlistValue(true), std::nullopt);
    // When either the value or the key is absent, the defaults stay empty.
    EXPECT_TRUE(defaults()->dictionaryRepresentation().empty());
}

TEST_F(Preferences, firstTouchIsTrueOnceAndStaysFalseAfterAReload) {
    EXPECT_TRUE(QXUtility::isFirstTouch(std::string("intro")));
    EXPECT_FALSE(QXUtility::isFirstTouch(std::string("intro")));
    EXPECT_TRUE(QXUtility::isFirstTouch(std::string("other")));

    // A new store on the same file stands for the next launch.
    ns::UserDefaults relaunched(defaults()->filePath());
    // A second store on the same file reads true, which shows the touch was written to the file
    // and not only kept in memory.
    EXPECT_EQ(relaunched.objectForKey("intro"), std::optional<ns::PlistValue>(ns::PlistValue(true)));
    // After a reload, the standard defaults still see the key as touched.
    defaults()->reload();
    EXPECT_FALSE(QXUtility::isFirstTouch(std::string("intro")));
}

// The bundle's information, read while no descriptor was free, is read again once one is: the
// preferences stay in the app's own file, and a key touched before is not first touched again.
TEST_F(Preferences, firstTouchStaysFalseAfterTheBundleCouldNotBeReadForAWhile) {
    testsupport::TempDir bundles;
    const std::string before = bundles.str() + "/before", starved = bundles.str() + "/starved";
    for (const auto& dir : {before, starved}) {
        ns::FileManager::createDirectoryAtPath(dir, true);
        ASSERT_TRUE(ns::PropertyListSerialization::writeFile(
            dir + "/Info.plist",
            ns::PlistValue(ns::PlistValue::Dictionary{{"CFBundleIdentifier", ns::PlistValue("org.example.touch")}})));
    }
    testsupport::ScopedEnv bundle{"CLIPVORA_BUNDLE_DIR", before};
    // Here the bundle is readable, and its identifier decides the preferences file under the
    // home's Library/Preferences.
    ASSERT_TRUE(QXUtility::isFirstTouch(std::string("intro")));
    const std::string appsFile = home_.str() + "/Library/Preferences/org.example.touch.plist";
    ASSERT_EQ(defaults()->filePath(), appsFile);

    // These are the reports the child can send, and the parent expects all three in this order.
    enum Report : long { RefusedWhileStarved = 1, TouchedBefore, InTheAppsFile };
    // The child works in its own process. While descriptors are starved, isFirstTouch must not
    // report a first touch. Once they are free again, it must still see intro as touched and use
    // the app's own file.
    auto child = testsupport::ChildProcess::start([&](const testsupport::ChildProcess::Report& report) {
        testsupport::DescriptorStarvation noneFree;
        ::setenv("CLIPVORA_BUNDLE_DIR", starved.c_str(), 1);  // the bundle is first read now
        const bool refused = !QXUtility::isFirstTouch(std::string("intro"));
        noneFree.end();
        if (refused) report(RefusedWhileStarved);
        if (!QXUtility::isFirstTouch(std::string("intro"))) report(TouchedBefore);
        if (ns::UserDefaults::standardUserDefaults()->filePath() == appsFile) report(InTheAppsFile);
    });
    child->release();
    // Reports are read until the child has no more, and then its exit status must be 0.
    std::vector<long> reports;
    while (auto r = child->next()) reports.push_back(*r);
    ASSERT_EQ(child->wait(), 0);
    EXPECT_EQ(reports, (std::vector<long>{RefusedWhileStarved, TouchedBefore, InTheAppsFile}));
}

// Two copies of the app ask about the same keys at the same time: each key is first touched once.
TEST_F(Preferences, firstTouchIsTrueOnceAcrossTwoRunningCopies) {
    const long keys = testsupport::turnsForThisBuild(100, 2);
    // The in-memory home is set in the environment before either child starts, so both copies
    // share it.
    testsupport::TempDir home(testsupport::TempDir::Medium::Memory);
    testsupport::ScopedEnv env("CLIPVORA_HOME", home.str());
    auto copy = [keys] {
        return testsupport::ChildProcess::start([keys](const testsupport::ChildProcess::Report& report) {
            for (long i = 0; i < keys; ++i) {
                if (QXUtility::isFirstTouch("tip-" + std::to_string(i))) report(i);
            }
        });
    };
    auto one = copy(), two = copy();
    one->release();
    two->release();
    // Each child reports the indexes it saw as first touched. Across both children, every key must
    // be counted exactly once.
    std::vector<int> trues(static_cast<std::size_t>(keys), 0);
    for (auto* child : {one.get(), two.get()}) {
        while (auto i = child->next()) ++trues[static_cast<std::size_t>(*i)];
        EXPECT_EQ(child->wait(), 0);
    }
    EXPECT_EQ(std::count(trues.begin(), trues.end(), 1), keys);
    defaults()->reload();
    // After a reload, the parent sees one stored entry per key, so neither copy lost the other's
    // writes.
    EXPECT_EQ(defaults()->dictionaryRepresentation().size(), static_cast<std::size_t>(keys));
}

TEST_F(Preferences, firstTouchWithoutKeyIsAlwaysTrueAndStoresNothing) {
    EXPECT_TRUE(QXUtility::isFirstTouch(std::nullopt));
    // Without a key, each call reports a first touch and nothing is written.
    EXPECT_TRUE(QXUtility::isFirstTouch(std::nullopt));
    EXPECT_TRUE(defaults()->dictionaryRepresentation().empty());
}

TEST_F(StoreWarnings, storeKeepsAndRemovesObjectsWithoutWarnings) {
    QXStore::setObject(ns::PlistValue("v"), std::string("k"));
    EXPECT_EQ(QXStore::objectForKey(std::string("k")), std::optional<ns::PlistValue>(ns::PlistValue("v")));
    // A separate store on the same file sees the value, which shows it was written to the file.
    EXPECT_EQ(ns::UserDefaults(defaults()->filePath()).stringForKey("k"), std::optional<std::string>("v"));

    // Setting an absent object removes the key.
    QXStore::setObject(std::nullopt, std::string("k"));
    EXPECT_EQ(QXStore::objectForKey(std::string("k")), std::nullopt);
    EXPECT_TRUE(defaults()->dictionaryRepresentation().empty());
    // Neither the write nor the removal logs anything.
    EXPECT_TRUE(lines().empty());
}

TEST_F(StoreWarnings, callWithoutKeyWarnsOnceWithItsFunctionAndLine) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* tail;
    };
    const std::vector<Case> cases = {
        {"read", [] { EXPECT_EQ(QXStore::objectForKey(std::nullopt), std::nullopt); },
         " [QXStore objectForKey:][W:32]: Invalid paremeters: key=(null)"},
        {"write", [] { QXStore::setObject(ns::PlistValue("v"), std::nullopt); },
         " [QXStore setObject:forKey:][W:23]: Invalid paremeters: key=(null)"},
    };
    // This is the shape of the formatter's timestamp in parentheses: a date, then a time with
    // milliseconds. Only its shape is checked, while the rest of the line must match the case
    // exactly.
    const std::regex stamp(R"(\(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}:\d{3}\))");
    for (const auto& c : cases) {
        // The capture is cleared for each case, so each call is checked for exactly one line of
        // its own.
        capture_->clear();
        c.call();
        const auto logged = lines();
        ASSERT_EQ(logged.size(), 1u) << c.name;
        // The line is split after the first ")", the one that closes the timestamp.
        const auto open = logged[0].find(')') + 1;
        EXPECT_TRUE(std::regex_match(logged[0].substr(0, open), stamp)) << logged[0];
        EXPECT_EQ(logged[0].substr(open), c.tail) << c.name;
    }
    // The write without a key stores nothing.
    EXPECT_TRUE(defaults()->dictionaryRepresentation().empty());
}

}  // namespace
