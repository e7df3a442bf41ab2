#include <gtest/gtest.h>

#include <filesystem>

#include "QXUtility/QXUtility.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/sdk/keychain/Keychain.h"
#include "tests/support/TestSupport.h"

using ns::FileManager;

namespace {

constexpr const char* kBundleId = "org.example.record";
constexpr const char* kListKey = "QX_INSTALLED_VERSIONS";

// Each launch runs with fresh objects against the same container and keychain; a version
// gets its own bundle directory, as an installed build would.
class VersionRecordTest : public ::testing::Test {
protected:
    bool launch(const ns::PlistValue& version) {
        install(version);
        return QXUtility::appVersionRecordInit();
    }
    // The information file may hold the build number as a text or as a number.
    void install(const ns::PlistValue& version) {
        const std::string dir = bundles.str() + "/" + std::to_string(installs++);
        FileManager::createDirectoryAtPath(dir, true);
        ns::PropertyListSerialization::writeFile(
            dir + "/Info.plist", ns::PlistValue(ns::PlistValue::Dictionary{{"CFBundleIdentifier", ns::PlistValue(kBundleId)},
                                                                           {"CFBundleVersion", version}}));
        bundleEnv.emplace("CLIPVORA_BUNDLE_DIR", dir);
    }
    std::string marker() const { return home.str() + "/Documents/.QX_IS_UPGRADE_FROM_LOW_VERION"; }
    // Deleting the app empties its container; the keychain stays.
    void deleteApp() { FileManager::removeItemAtPath(home.str() + "/Documents"); }
    std::optional<std::string> stored(const std::string& version) {
        return QXUtility::getKeychainAppStringForKey("QXOnlySetOncePerVersion-" + version);
    }
    std::optional<std::string> list() { return QXUtility::getKeychainAppStringForKey(kListKey); }

    int installs = 0;
    testsupport::TempDir home, keychain, bundles;
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    testsupport::ScopedEnv keychainEnv{"CLIPVORA_KEYCHAIN_DIR", keychain.str()};
    std::optional<testsupport::ScopedEnv> bundleEnv;
};

}  // namespace

TEST_F(VersionRecordTest, everyOutcomeAcrossLaunches) {
    enum class Before { Nothing, DeleteApp };
    struct Step {
        const char* situation;
        Before before;
        std::string version;
        bool result;
        std::string storedAfter;
        std::string listAfter;
    } steps[] = {
        {"first launch of a fresh install", Before::Nothing, "1", false, "NO", "1"},
        {"later launch, same version", Before::Nothing, "1", false, "NO", "1"},
        {"first launch over an earlier install", Before::Nothing, "2", true, "YES", "1|2"},
        {"later launch of the upgraded version", Before::Nothing, "2", true, "YES", "1|2"},
        {"delete and reinstall the same version", Before::DeleteApp, "2", false, "NO", "1|2"},
        {"later launch after the reinstall", Before::Nothing, "2", false, "NO", "1|2"},
        {"delete and install a newer version", Before::DeleteApp, "3", false, "NO", "1|2|3"},
    };
    for (const auto& s : steps) {
        if (s.before == Before::DeleteApp) deleteApp();
        EXPECT_EQ(launch(s.version), s.result) << s.situation;
        EXPECT_EQ(stored(s.version), s.storedAfter) << s.situation;
        EXPECT_EQ(list(), s.listAfter) << s.situation;
        ASSERT_TRUE(FileManager::fileExistsAtPath(marker())) << s.situation;
        EXPECT_EQ(FileManager::contentsAtPath(marker()), "") << s.situation;
    }
    EXPECT_EQ(QXUtility::appVersionRecordEverInstalledVersions(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(QXUtility::appVersionRecordIsFirstTimeInstallThisApp());
}

TEST_F(VersionRecordTest, lockedKeychainReadsAsAFirstLaunchAndKeepsItsItems) {
    launch("1");
    launch("2");
    sdk::Keychain::setLocked(true);
    bool result = launch("2");  // Nothing reads, nothing writes; the marker decides.
    sdk::Keychain::setLocked(false);
    EXPECT_TRUE(result);
    EXPECT_EQ(stored("2"), "YES");
    EXPECT_EQ(list(), "1|2");
}

TEST_F(VersionRecordTest, installedListIsSearchedEntryByEntry) {
    install("11.1");
    EXPECT_FALSE(QXUtility::appVersionRecordEverInstalledVersions());
    EXPECT_FALSE(QXUtility::appVersionRecordIsEverInstalledVersion(std::string("1.1")));
    EXPECT_TRUE(QXUtility::appVersionRecordIsFirstTimeInstallThisApp());

    launch("11.1");
    EXPECT_FALSE(QXUtility::appVersionRecordIsEverInstalledVersion(std::string("1.1")));
    EXPECT_FALSE(QXUtility::appVersionRecordIsEverInstalledVersion(std::string("11")));
    EXPECT_FALSE(QXUtility::appVersionRecordIsEverInstalledVersion(std::nullopt));
    EXPECT_TRUE(QXUtility::appVersionRecordIsFirstTimeInstallThisApp());

    EXPECT_TRUE(launch("1.1"));
    EXPECT_EQ(list(), "11.1|1.1");
    EXPECT_TRUE(QXUtility::appVersionRecordIsEverInstalledVersion(std::string("1.1")));
    EXPECT_FALSE(QXUtility::appVersionRecordIsFirstTimeInstallThisApp());

    QXUtility::setKeychainAppString(std::string("1.10"), kListKey);
    QXUtility::appVersionRecordSetup();
    EXPECT_EQ(list(), "1.10|1.1");
    QXUtility::appVersionRecordSetup();
    EXPECT_EQ(list(), "1.10|1.1");
    EXPECT_EQ(QXUtility::appVersionRecordEverInstalledVersions(), (std::vector<std::string>{"1.10", "1.1"}));
}

TEST_F(VersionRecordTest, appAndSystemScopesAreSeparateServices) {
    launch("1");
    QXUtility::setKeychainAppString(std::string("app"), "token");
    QXUtility::setKeychainSystemString(std::string("system"), "token");
    EXPECT_EQ(QXUtility::getKeychainAppStringForKey("token"), "app");
    EXPECT_EQ(QXUtility::getKeychainSystemStringForKey("token"), "system");

    std::optional<std::string> raw;
    auto kc = sdk::Keychain::defaultKeychain();
    EXPECT_EQ(kc.copyGenericPassword("org.example.record.token", raw), sdk::Keychain::errSecSuccess);
    EXPECT_EQ(kc.copyGenericPassword("System-Global-.token", raw), sdk::Keychain::errSecSuccess);
    EXPECT_EQ(kc.copyGenericPassword("org.example.record.QXOnlySetOncePerVersion-1", raw), sdk::Keychain::errSecSuccess);
    EXPECT_EQ(raw, "NO");

    QXUtility::setKeychainSystemString(std::nullopt, "token");
    EXPECT_FALSE(QXUtility::getKeychainSystemStringForKey("token"));
    EXPECT_EQ(QXUtility::getKeychainAppStringForKey("token"), "app");
}

TEST_F(VersionRecordTest, buildNumberHeldAsANumberIsReadAsText) {
    struct Case {
        ns::PlistValue stored;
        std::string text;
        const char* recorded;  // the first is a fresh install, the others upgrades
    } cases[] = {{ns::PlistValue(12), "12", "NO"}, {ns::PlistValue(1.5), "1.5", "YES"}, {ns::PlistValue(true), "1", "YES"}};
    for (const auto& c : cases) {
        install(c.stored);
        EXPECT_EQ(QXUtility::appVersion(), c.text);
        QXUtility::appVersionRecordInit();
        EXPECT_EQ(stored(c.text), c.recorded) << c.text;
        EXPECT_TRUE(QXUtility::appVersionRecordIsEverInstalledVersion(c.text)) << c.text;
    }
    EXPECT_EQ(list(), "12|1.5|1");
    EXPECT_FALSE(QXUtility::getKeychainAppStringForKey("QXOnlySetOncePerVersion-(null)"));
}

// The stored list keeps its form: a version holding its separator stays out of it, where it
// would otherwise be appended again at every launch.
TEST_F(VersionRecordTest, versionHoldingTheSeparatorIsNotListed) {
    launch(ns::PlistValue("1"));
    testsupport::ConsoleCapture console;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(launch(ns::PlistValue("2|3")));
    EXPECT_EQ(list(), "1");
    EXPECT_EQ(stored("2|3"), "YES");
    EXPECT_FALSE(QXUtility::appVersionRecordIsEverInstalledVersion(std::string("2|3")));
    EXPECT_TRUE(console.contains("does not list the version \"2|3\"")) << console.text();
}

// A keychain file that no longer reads is set aside and the record starts over, instead of
// failing every write and so answering as a first launch over an earlier install for good. The
// launch that found the loss says "upgraded" once, as a first launch over an earlier install
// would; the rebuilt item does not make every later launch say so too.
TEST_F(VersionRecordTest, unreadableKeychainIsSetAsideAndTheRecordKeepsAgain) {
    EXPECT_FALSE(launch(ns::PlistValue("1")));
    const std::string file = sdk::Keychain::defaultKeychain().filePath();
    ASSERT_TRUE(FileManager::writeAtomically(file, "not a keychain", 0600));

    EXPECT_TRUE(launch(ns::PlistValue("1")));  // the items are gone, the marker is there
    EXPECT_EQ(stored("1"), "NO");
    EXPECT_EQ(list(), "1");
    EXPECT_FALSE(launch(ns::PlistValue("1")));  // kept now
    EXPECT_FALSE(launch(ns::PlistValue("1")));
    EXPECT_TRUE(launch(ns::PlistValue("2")));  // a real upgrade still reads as one
    EXPECT_TRUE(launch(ns::PlistValue("2")));
    EXPECT_EQ(list(), "1|2");

    std::size_t setAside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(keychain.path()))
        setAside += entry.path().filename().string().starts_with("keychain.plist.unreadable-") ? 1 : 0;
    EXPECT_EQ(setAside, 1u);
}
