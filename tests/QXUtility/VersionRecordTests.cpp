#include <gtest/gtest.h>

#include "QXUtility/QXUtility.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/sdk/Keychain.h"
#include "tests/support/TestSupport.h"

using ns::FileManager;

namespace {

constexpr const char* kBundleId = "org.example.record";
constexpr const char* kListKey = "QX_INSTALLED_VERSIONS";

// Each launch runs with fresh objects against the same container and keychain; a version
// gets its own bundle directory, as an installed build would.
class VersionRecordTest : public ::testing::Test {
protected:
    bool launch(const std::string& version) {
        install(version);
        return QXUtility::appVersionRecordInit();
    }
    void install(const std::string& version) {
        const std::string dir = bundles.str() + "/" + version;
        if (!FileManager::isDirectoryAtPath(dir)) {
            FileManager::createDirectoryAtPath(dir, true);
            ns::PropertyListSerialization::writeFile(
                dir + "/Info.plist",
                ns::PlistValue(ns::PlistValue::Dictionary{{"CFBundleIdentifier", ns::PlistValue(kBundleId)},
                                                          {"CFBundleVersion", ns::PlistValue(version)}}));
        }
        bundleEnv.emplace("CLIPVORA_BUNDLE_DIR", dir);
    }
    std::string marker() const { return home.str() + "/Documents/.QX_IS_UPGRADE_FROM_LOW_VERION"; }
    // Deleting the app empties its container; the keychain stays.
    void deleteApp() { FileManager::removeItemAtPath(home.str() + "/Documents"); }
    std::optional<std::string> stored(const std::string& version) {
        return QXUtility::getKeychainAppStringForKey("QXOnlySetOncePerVersion-" + version);
    }
    std::optional<std::string> list() { return QXUtility::getKeychainAppStringForKey(kListKey); }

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
