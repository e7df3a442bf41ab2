/*
 * Tests a file-backed keychain that answers generic-password calls with phone-style status codes,
 * and a string store that keeps each key under a prefixed service name on top of it. Each
 * KeychainTest makes new Keychain and store objects over the same temporary directory, so a test
 * sees only what reached the file. The tests cover statuses, file and directory modes, prefixes,
 * deletion by an absent value, non-UTF-8 bytes, the global locked switch, NUL in a service,
 * ownership and where the default keychain lives. keychainIn adapts the store to the shared fault,
 * crash and concurrency checks.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/FileManager.h"
#include "platform/sdk/keychain/Keychain.h"
#include "platform/sdk/keychain/KeychainStringStore.h"
#include "tests/support/StoreChecks.h"
#include "tests/support/TestSupport.h"

using sdk::Keychain;
using sdk::KeychainStringStore;

namespace {

class KeychainTest : public ::testing::Test {
protected:
    // Two levels below the temporary directory; storeFileIsPrivateInAPrivateDirectory checks that
    // the first write leaves this directory at mode 0700.
    std::string keychainDir() const { return dir.str() + "/keychain/nested"; }
    // Every call builds a new Keychain over the same directory, so nothing is carried in memory
    // between calls.
    Keychain keychain() const { return Keychain(keychainDir()); }
    // A store's services are its prefix, ".", and the key, so the default prefix with key "key"
    // reads the service "com.clipvora.app.key".
    KeychainStringStore store(const std::string& prefix = "com.clipvora.app") const {
        return KeychainStringStore(prefix, keychain());
    }

    testsupport::TempDir dir;
};

// Keychain::setLocked is static and so affects every Keychain; the destructor unlocks again even
// when a check in the block fails.
struct LockedDevice {
    LockedDevice() { Keychain::setLocked(true); }
    ~LockedDevice() { Keychain::setLocked(false); }
};

// Keeps the permission, setuid, setgid and sticky bits; a failed stat answers 0, which matches
// none of the expected modes.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST_F(KeychainTest, itemsAnswerThePhonesStatuses) {
    Keychain kc = keychain();
    std::optional<std::string> data;
    // With nothing stored, copy and delete both answer not-found.
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecItemNotFound);
    EXPECT_EQ(kc.deleteGenericPassword("svc"), Keychain::errSecItemNotFound);
    EXPECT_EQ(kc.addGenericPassword("svc", "one"), Keychain::errSecSuccess);
    // A second add is refused and does not overwrite: the copy below still reads "one".
    EXPECT_EQ(kc.addGenericPassword("svc", "two"), Keychain::errSecDuplicateItem);
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecSuccess);
    EXPECT_EQ(data, "one");
    EXPECT_EQ(kc.deleteGenericPassword("svc"), Keychain::errSecSuccess);
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecItemNotFound);
    // A not-found copy also clears the output, which held "one" before.
    EXPECT_FALSE(data);
}

TEST_F(KeychainTest, storeFileIsPrivateInAPrivateDirectory) {
    ASSERT_TRUE(store().setString("secret", "k"));
    EXPECT_EQ(modeOf(keychainDir()), 0700u);
    EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
    ASSERT_TRUE(store().setString("changed", "k"));  // Replacing keeps the mode.
    EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
}

TEST_F(KeychainTest, stringsRoundTripAndReplaceWhateverTheirLength) {
    struct Case {
        // Each case replaces a value with a longer, shorter, empty or non-ASCII one and reads it
        // back through a fresh store.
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
    ASSERT_TRUE(store("System-Global-").setString("global", "scoped"));
    EXPECT_EQ(store().stringForKey("scoped"), "app");
    std::optional<std::string> raw;
    // Reading through the raw keychain shows the exact service the prefixed store wrote.
    EXPECT_EQ(keychain().copyGenericPassword("System-Global-.scoped", raw), Keychain::errSecSuccess);
    EXPECT_EQ(raw, "global");
}

TEST_F(KeychainTest, absentValueDeletesTheItem) {
    auto s = store();
    ASSERT_TRUE(s.setString("value", "key"));
    EXPECT_TRUE(s.setString(std::nullopt, "key"));
    EXPECT_FALSE(s.stringForKey("key"));
    EXPECT_FALSE(s.setString(std::nullopt, "key"));  // Nothing left to delete.
}

TEST_F(KeychainTest, bytesThatAreNotUtf8ReadAsAbsent) {
    // Writes invalid UTF-8 straight through the keychain, bypassing the store, under the service
    // the store uses for key "bad".
    ASSERT_EQ(keychain().addGenericPassword("com.clipvora.app.bad", "ok\xff\xfe"), Keychain::errSecSuccess);
    EXPECT_FALSE(store().stringForKey("bad"));
}

TEST_F(KeychainTest, lockedDeviceFailsEveryCallAndKeepsTheItems) {
    ASSERT_TRUE(store().setString("before", "key"));
    {
        LockedDevice locked;
        std::optional<std::string> data;
        // While locked, even a read answers interaction-not-allowed instead of the stored item.
        EXPECT_EQ(keychain().copyGenericPassword("com.clipvora.app.key", data), Keychain::errSecInteractionNotAllowed);
        EXPECT_FALSE(store().stringForKey("key"));
        EXPECT_FALSE(store().setString("during", "key"));
        EXPECT_FALSE(store().setString(std::nullopt, "key"));
    }
    // The refused write and delete during the lock left the earlier value in place.
    EXPECT_EQ(store().stringForKey("key"), "before");
}

namespace {

// Wraps a keychain under dir for the shared store checks: a name, the file those checks damage, a
// setter taking key then value, and a getter. Each lambda holds its own copy of the keychain, so
// it stays usable after this function returns.
testsupport::StoreUnderTest keychainIn(const std::string& dir) {
    const Keychain keychain(dir + "/keychain");
    return {"keychain", keychain.filePath(),
            [keychain](const std::string& key, const std::string& value) {
                return KeychainStringStore("com.clipvora.app", keychain).setString(value, key);
            },
            [keychain](const std::string& key) { return KeychainStringStore("com.clipvora.app", keychain).stringForKey(key); },
            nullptr};
}

}  // namespace

TEST(KeychainStore, everyDamagedFileHasItsDocumentedOutcome) { testsupport::expectDocumentedFaultOutcomes(keychainIn); }

// A replaced item is one write: a crash can never leave the key without a value.
TEST(KeychainStore, aWriterKilledAtAnyPointLeavesTheOldOrTheNewValue) {
    testsupport::expectCrashConsistency(keychainIn, 160);
}

TEST(KeychainStore, twoProcessesWritingAtOnceKeepEveryItem) { testsupport::expectConcurrentWritesKept(keychainIn, 60); }

TEST_F(KeychainTest, anItemIsUpdatedInPlaceOrNotFound) {
    Keychain kc = keychain();
    std::optional<std::string> data;
    EXPECT_EQ(kc.updateGenericPassword("svc", "one"), Keychain::errSecItemNotFound);
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecItemNotFound);
    ASSERT_EQ(kc.addGenericPassword("svc", "one"), Keychain::errSecSuccess);
    EXPECT_EQ(kc.updateGenericPassword("svc", "a longer second value"), Keychain::errSecSuccess);
    EXPECT_EQ(kc.copyGenericPassword("svc", data), Keychain::errSecSuccess);
    EXPECT_EQ(data, "a longer second value");
}

// The file keys items by their service's text, which would end at a NUL: "a\0b" and "a\0c"
// would both be "a".
TEST_F(KeychainTest, serviceWithANulIsRefused) {
    // The explicit length 20 keeps the NUL and the trailing "b"; constructing from the literal
    // alone would stop at the NUL.
    const std::string service("com.clipvora.app.a\0b", 20);
    testsupport::ConsoleCapture console;
    Keychain kc = keychain();
    std::optional<std::string> data;
    EXPECT_EQ(kc.addGenericPassword(service, "v"), Keychain::errSecParam);
    EXPECT_EQ(kc.updateGenericPassword(service, "v"), Keychain::errSecParam);
    EXPECT_EQ(kc.deleteGenericPassword(service), Keychain::errSecParam);
    EXPECT_EQ(kc.copyGenericPassword(service, data), Keychain::errSecParam);
    EXPECT_FALSE(store().setString("v", std::string("a\0b", 3)));
    // The store refused "a\0b", so nothing was written under the truncated key "a" either.
    EXPECT_FALSE(store().stringForKey("a"));
    EXPECT_TRUE(console.contains("holds a NUL")) << console.text();
}

// Loose modes left by an earlier run are tightened; a directory of another user is never used,
// not even read, since its owner could read or plant items.
TEST_F(KeychainTest, directoryAndFileArePrivateToThisUser) {
    ASSERT_TRUE(store().setString("secret", "k"));
    // Loosens both modes; the next read must tighten them back and report it.
    ASSERT_EQ(::chmod(keychainDir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(keychain().filePath().c_str(), 0644), 0);
    {
        testsupport::ConsoleCapture console;
        EXPECT_EQ(store().stringForKey("k"), "secret");
        EXPECT_EQ(modeOf(keychainDir()), 0700u);
        EXPECT_EQ(modeOf(keychain().filePath()), 0600u);
        EXPECT_TRUE(console.contains("now private")) << console.text();
    }
    // Only root can give the directory to another uid, so the rest of the test is skipped
    // otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "handing the directory to another user needs root";
    ASSERT_EQ(::chown(keychainDir().c_str(), 65534, 65534), 0);
    testsupport::ConsoleCapture console;
    // With the directory owned by uid 65534 the store neither reads nor writes, and says why on
    // the console.
    EXPECT_FALSE(store().stringForKey("k"));
    EXPECT_FALSE(store().setString("planted", "k"));
    EXPECT_TRUE(console.contains("belongs to user 65534")) << console.text();
    // Back under uid 0, the owner when running as root, the item is readable again and was never
    // replaced by "planted".
    ASSERT_EQ(::chown(keychainDir().c_str(), 0, 0), 0);
    EXPECT_EQ(store().stringForKey("k"), "secret");
}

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
        // Each case sets or clears all three variables, so one case's settings do not leak into
        // the next.
        testsupport::ScopedEnv own{"CLIPVORA_KEYCHAIN_DIR", c.own}, xdg{"XDG_DATA_HOME", c.xdg}, home{"HOME", c.home};
        EXPECT_EQ(Keychain::defaultKeychain().directory(), c.expected);
    }
}
