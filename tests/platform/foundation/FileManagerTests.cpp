/*
 * Exercises the static FileManager helpers inside a fresh temporary directory per test. It covers
 * moves that must refuse to overwrite, a copying move of a whole tree, a move across file systems,
 * atomic writes and the clean-up of their temporary files, and directory creation and removal. The
 * helpers below write through writeAtomically, read with a visible marker for absence, and compare
 * device numbers to find a second file system.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/FileManager.h"
#include "tests/support/TestSupport.h"

using ns::FileManager;

namespace {

void writeFile(const std::string& path, const std::string& text) {
    ASSERT_TRUE(FileManager::writeAtomically(path, text));
}

// A missing file reads as "<missing>", so any comparison against expected text also fails when the
// file is gone.
std::string read(const std::string& path) { return FileManager::contentsAtPath(path).value_or("<missing>"); }

// Returns the stat device number, or 0 when the path cannot be stat'ed. Two paths on one file
// system share a device number.
dev_t deviceOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

}  // namespace

TEST(FileManager, moveNeverReplacesAnExistingDestination) {
    testsupport::TempDir dir;
    const std::string src = dir.str() + "/src", dst = dir.str() + "/dst", sub = dir.str() + "/sub";
    writeFile(src, "new");
    writeFile(dst, "old");
    ASSERT_TRUE(FileManager::createDirectoryAtPath(sub, false));

    // A file onto a file, a file onto an (empty) directory, and the copying path onto a file.
    EXPECT_FALSE(FileManager::moveItemAtPath(src, dst));
    EXPECT_FALSE(FileManager::moveItemAtPath(src, sub));
    EXPECT_FALSE(FileManager::moveItemByCopying(src, dst));

    // All three refusals must leave both files and the directory exactly as they were.
    EXPECT_EQ(read(src), "new");
    EXPECT_EQ(read(dst), "old");
    EXPECT_TRUE(FileManager::isDirectoryAtPath(sub));
}

TEST(FileManager, copyingMoveCarriesATreeAndRemovesTheSource) {
    testsupport::TempDir dir;
    const std::string src = dir.str() + "/tree", dst = dir.str() + "/moved";
    ASSERT_TRUE(FileManager::createDirectoryAtPath(src + "/a/b", true));
    writeFile(src + "/a/b/leaf.txt", "leaf");
    writeFile(src + "/top.txt", std::string(200'000, 'x'));
    ASSERT_EQ(::symlink("top.txt", (src + "/link").c_str()), 0);

    ASSERT_TRUE(FileManager::moveItemByCopying(src, dst));

    EXPECT_FALSE(FileManager::fileExistsAtPath(src));
    EXPECT_EQ(read(dst + "/a/b/leaf.txt"), "leaf");
    EXPECT_EQ(read(dst + "/top.txt").size(), 200'000u);
    EXPECT_EQ(read(dst + "/link").size(), 200'000u);  // The link still points at its sibling.
}

TEST(FileManager, copyingMoveOfAMissingSourceLeavesNothingBehind) {
    testsupport::TempDir dir;
    // A copy that fails must leave no partly made destination behind.
    EXPECT_FALSE(FileManager::moveItemByCopying(dir.str() + "/missing", dir.str() + "/dst"));
    EXPECT_FALSE(FileManager::fileExistsAtPath(dir.str() + "/dst"));
}

TEST(FileManager, moveCrossesFileSystemsWithoutReplacing) {
    testsupport::TempDir dir;
    // The test runs only when /dev/shm exists on a different device from the temporary directory,
    // so the move cannot be done as a plain rename.
    const std::string shm = "/dev/shm";
    if (!FileManager::isDirectoryAtPath(shm) || deviceOf(shm) == deviceOf(dir.str()))
        GTEST_SKIP() << "no second file system next to the temporary directory";
    const std::string src = dir.str() + "/cross.bin";
    // The process id keeps parallel runs from sharing a name outside the temporary directory. The
    // removals before and after clear any file left under that name.
    const std::string dst = shm + "/clipvora-move-" + std::to_string(::getpid());
    FileManager::removeItemAtPath(dst);
    writeFile(src, "payload");

    ASSERT_TRUE(FileManager::moveItemAtPath(src, dst));
    EXPECT_EQ(read(dst), "payload");
    EXPECT_FALSE(FileManager::fileExistsAtPath(src));

    // A second move onto the destination, which now exists, must fail and leave both sides
    // untouched.
    writeFile(src, "second");
    EXPECT_FALSE(FileManager::moveItemAtPath(src, dst));
    EXPECT_EQ(read(dst), "payload");
    EXPECT_EQ(read(src), "second");
    FileManager::removeItemAtPath(dst);
}

TEST(FileManager, atomicWriteReplacesWholeAndLeavesNoTemporaryFiles) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/file";
    // The first text is longer, so reading back exactly "short" shows the file was replaced whole,
    // with no tail left from the old contents.
    writeFile(path, "a much longer first text");
    ASSERT_TRUE(FileManager::writeAtomically(path, "short", 0600));
    EXPECT_EQ(read(path), "short");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Only the file itself may remain. A stray temporary file from the write would make the count
    // 2.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);

    // Into a directory that does not exist: fails, creates nothing.
    EXPECT_FALSE(FileManager::writeAtomically(dir.str() + "/missing/file", "x"));
}

// Only names a write of that very path makes are taken for its leftovers.
TEST(FileManager, leftoverTemporaryFilesOfAPathGoAndNothingElse) {
    testsupport::TempDir dir;
    const std::string path = dir.str() + "/store.plist";
    // Only names made of a dot, the file name, ".tmp-" and exactly six characters count as
    // leftovers. The three- and seven-character suffixes stay, as do a name without the leading
    // dot, another base name and ".lock".
    struct Entry {
        const char* name;
        bool leftover;
    } entries[] = {
        {".store.plist.tmp-a1B2c3", true},  {".store.plist.tmp-XXXXXX", true}, {"store.plist", false},
        {".store.plist.tmp-abc", false},    {".store.plist.tmp-abcdefg", false}, {".other.plist.tmp-a1B2c3", false},
        {"store.plist.tmp-a1B2c3", false},  {".store.plist.lock", false},
    };
    for (const auto& e : entries) writeFile(dir.str() + "/" + e.name, "x");

    EXPECT_EQ(FileManager::removeLeftoverTemporaryFiles(path), 2);
    for (const auto& e : entries)
        EXPECT_EQ(FileManager::fileExistsAtPath(dir.str() + "/" + e.name), !e.leftover) << e.name;
    // A directory that does not exist yields 0 rather than an error.
    EXPECT_EQ(FileManager::removeLeftoverTemporaryFiles(dir.str() + "/missing/store.plist"), 0);
}

TEST(FileManager, createAndRemoveDirectories) {
    testsupport::TempDir dir;
    const std::string nested = dir.str() + "/x/y/z";
    // Without the recursive flag, the missing parents x and y make the creation fail.
    EXPECT_FALSE(FileManager::createDirectoryAtPath(nested, false));
    EXPECT_TRUE(FileManager::createDirectoryAtPath(nested, true));
    EXPECT_TRUE(FileManager::createDirectoryAtPath(nested, true));  // Already there counts as done.
    writeFile(nested + "/f", "1");
    EXPECT_FALSE(FileManager::createDirectoryAtPath(nested + "/f", true));  // A file is in the way.

    // Removal is recursive, so x goes along with y, z and f. A second removal of the path that is
    // now gone reports false.
    EXPECT_TRUE(FileManager::removeItemAtPath(dir.str() + "/x"));
    EXPECT_FALSE(FileManager::fileExistsAtPath(dir.str() + "/x"));
    EXPECT_FALSE(FileManager::removeItemAtPath(dir.str() + "/x"));
}
