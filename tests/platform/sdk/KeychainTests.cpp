/*
 * Tests a file-backed keychain that answers generic-password calls with the phone's status codes,
 * and a string store on top of it that files each key under a prefixed service name. Every fixture
 * call builds fresh Keychain and store objects over the same directory, so a read through a new
 * object shows what was persisted rather than anything held in memory. Beyond round trips, the
 * tests cover file and directory modes, a process-wide locked state, refusal to touch an
 * unreadable store file, and how the default directory is chosen from the environment.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/foundation/FileManager.h"
#include "platform/sdk/Keychain.h"
#include "platform/sdk/KeychainStringStore.h"
#include "tests/support/TestSupport.h"

using sdk::Keychain;
using sdk::KeychainStringStore;

namespace {

class KeychainTest : public ::testing::Test {
protected:
    // Two levels below the temporary directory, and absent until the first write, so the tests
    // also show the directory being created with its private mode.
    std::string keychainDir() const { return dir.str() + "/keychain/nested"; }
    Keychain keychain() const { return Keychain(keychainDir()); }
    // The default prefix is the one written out by hand in the raw service names used below, such
    // as "com.clipvora.app.key".
    KeychainStringStore store(const std::string& prefix = "com.clipvora.app") const {
        return KeychainStringStore(prefix, keychain());
    }

    testsupport::TempDir dir;
};

// Toggles a static flag on Keychain, so the lock holds for every keychain object in the process;
// the destructor unlocks on any exit from the scope, keeping later tests unlocked.
struct LockedDevice {
    LockedDevice() { Keychain::setLocked(true); }
    ~LockedDevice() { Keychain::setLocked(false); }
};

mode_t modeOf(const std::string& path) {
    struct stat st {};
    // Masks in the set-id and sticky bits as well, so a stray one fails the comparison; a failed
    // stat gives 0, which matches neither 0700 nor 0600.
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

// Missing items answer not-found to both copy and delete, a second add does not overwrite ("one"
// survives), and a failed copy clears an out-parameter that still held "one".
TEST_F(KeychainTest, itemsAnswerThePhonesStatuses) {
    Keychain kc = keychain();
    std::optional<std::string> data;
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecItemNotFound);
    EXPECT_EQ(kc.deleteGenericPassword("svc"), Keychain::errSecItemNotFound);
    EXPECT_EQ(kc.addGenericPassword("svc", "one"), Keychain::errSecSuccess);
    EXPECT_EQ(kc.addGenericPassword("svc", "two"), Keychain::errSecDuplicateItem);
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecSuccess);
    EXPECT_EQ(data, "one");
    EXPECT_EQ(kc.deleteGenericPassword("svc"), Keychain::errSecSuccess);
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecItemNotFound);
    EXPECT_FALSE(data);
}

TEST_F(KeychainTest, storeFileIsPrivateInAPrivateDirectory) {
    ASSERT_TRUE(store().setString("secret", "k"));
    EXPECT_EQ(modeOf(keychainDir()), 0700u);
    EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
    ASSERT_TRUE(store().setString("changed", "k"));  // Replacing keeps the mode.
    EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
}

// The cases replace short with long and long with short, store and replace empty text, and use
// non-ASCII text and characters that need escaping in the file.
TEST_F(KeychainTest, stringsRoundTripAndReplaceWhateverTheirLength) {
    struct Case {
        std::string first, second;
    } cases[] = {{"NO", "YES"}, {"1|1.1|11.1", "1"}, {"", "视频 with \"quotes\" & <tags>"}, {"YES", ""}};
    for (const auto& c : cases) {
        auto s = store();
        ASSERT_TRUE(s.setString(c.first, "key"));
        EXPECT_EQ(store().stringForKey("key"), c.first);
        ASSERT_TRUE(s.setString(c.second, "key"));
        EXPECT_EQ(store().stringForKey("key"), c.second);
    }
    // Prefixes keep their items apart, and each service is the prefix, ".", and the key.
    ASSERT_TRUE(store().setString("app", "scoped"));
    // With this prefix the service is "System-Global-" plus "." plus "scoped", which the raw
    // lookup below spells out.
    ASSERT_TRUE(store("System-Global-").setString("global", "scoped"));
    EXPECT_EQ(store().stringForKey("scoped"), "app");
    std::optional<std::string> raw;
    EXPECT_EQ(keychain().copyGenericPassword("System-Global-.scoped", raw), Keychain::errSecSuccess);
    EXPECT_EQ(raw, "global");
}

TEST_F(KeychainTest, absentValueDeletesTheItem) {
    auto s = store();
    ASSERT_TRUE(s.setString("value", "key"));
    EXPECT_TRUE(s.setString(std::nullopt, "key"));
    EXPECT_FALSE(s.stringForKey("key"));
    // Deleting reports false when no item exists, like the not-found status of the raw call.
    EXPECT_FALSE(s.setString(std::nullopt, "key"));  // Nothing left to delete.
}

TEST_F(KeychainTest, bytesThatAreNotUtf8ReadAsAbsent) {
    ASSERT_EQ(keychain().addGenericPassword("com.clipvora.app.bad", "ok\xff\xfe"), Keychain::errSecSuccess);
    EXPECT_FALSE(store().stringForKey("bad"));
}

// While locked, the raw copy answers interaction-not-allowed, and store reads, writes and deletes
// all fail without changing the file, so the old value is back once the device unlocks.
TEST_F(KeychainTest, lockedDeviceFailsEveryCallAndKeepsTheItems) {
    ASSERT_TRUE(store().setString("before", "key"));
    {
        LockedDevice locked;
        std::optional<std::string> data;
        EXPECT_EQ(keychain().copyGenericPassword("com.clipvora.app.key", data), Keychain::errSecInteractionNotAllowed);
        EXPECT_FALSE(store().stringForKey("key"));
        EXPECT_FALSE(store().setString("during", "key"));
        EXPECT_FALSE(store().setString(std::nullopt, "key"));
    }
    EXPECT_EQ(store().stringForKey("key"), "before");
}

TEST_F(KeychainTest, unreadableStoreFileIsNeverOverwritten) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"garbage", [](const std::string& p) { ns::FileManager::writeAtomically(p, "not a property list"); }},
        {"wrong shape", [](const std::string& p) {
             ns::FileManager::writeAtomically(p, "<?xml version=\"1.0\"?><plist><array/></plist>");
         }},
        {"directory", [](const std::string& p) { ns::FileManager::createDirectoryAtPath(p + "/inside", true); }},
    };
    for (const auto& c : cases) {
        const std::string path = keychain().filePath();
        // Each case starts from a fresh directory, made private as the keychain itself would make
        // it.
        ns::FileManager::removeItemAtPath(path);
        ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(keychainDir(), true, 0700));
        c.spoil(path);
        const auto before = ns::FileManager::contentsAtPath(path);

        EXPECT_FALSE(store().stringForKey("key")) << c.name;
        EXPECT_FALSE(store().setString("value", "key")) << c.name;
        EXPECT_FALSE(store().setString(std::nullopt, "key")) << c.name;

        EXPECT_EQ(ns::FileManager::contentsAtPath(path), before) << c.name;
        // Only the directory case leaves a directory there; the store never replaces it with a
        // file.
        EXPECT_EQ(ns::FileManager::isDirectoryAtPath(path), std::string(c.name) == "directory");
    }
}

// The keychain's own variable wins over XDG_DATA_HOME, which wins over HOME, and a trailing slash
// is dropped ("/k/own/" gives "/k/own").
TEST(KeychainLocation, followsTheEnvironment) {
    struct Case {
        std::optional<std::string> own, xdg, home;
        std::string expected;
    } cases[] = {
        {"/k/own/", "/x", "/h", "/k/own"},
        {std::nullopt, "/x", "/h", "/x/clipvora-keychain"},
        {std::nullopt, std::nullopt, "/h", "/h/.local/share/clipvora-keychain"},
    };
    for (const auto& c : cases) {
        testsupport::ScopedEnv own{"CLIPVORA_KEYCHAIN_DIR", c.own}, xdg{"XDG_DATA_HOME", c.xdg}, home{"HOME", c.home};
        EXPECT_EQ(Keychain::defaultKeychain().directory(), c.expected);
    }
}
