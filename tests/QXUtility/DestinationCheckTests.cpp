/*
 * Checks QXUtility::creatableAtFilePath, which answers whether a new file may be written at a path
 * and, when override is set, first removes whatever is there. A table of cases runs in one
 * temporary directory, and each case puts a different kind of entry at its path. After each call
 * the test checks the answer, what is left at the path and at a link's target, and the error in
 * the out-parameter. Two more tests cover an absent path and a removal that the kernel refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "QXUtility/QXUtility+Export.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(DestinationCheck, answersWhetherANewFileMayBeWrittenAndClearsTheWayOnlyWhenAllowed) {
    enum class Before { Nothing, File, Directory, DanglingLink, LinkToFile };
    struct Case {
        const char* name;
        Before before;
        bool override;
        bool creatable;
        // Whether anything is still at the path after the call, counting a link that points
        // nowhere.
        bool existsAfter;
    };
    const Case cases[] = {
        {"nothing there", Before::Nothing, false, true, false},
        {"file kept", Before::File, false, false, true},
        {"file removed", Before::File, true, true, false},
        {"directory kept", Before::Directory, false, false, true},
        {"directory removed with its contents", Before::Directory, true, true, false},
        {"dangling link kept", Before::DanglingLink, false, false, true},
        {"dangling link removed, nothing made where it pointed", Before::DanglingLink, true, true, false},
        {"link removed, the file it points to kept", Before::LinkToFile, true, true, false},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own entry named after the case, so the cases never meet in the shared
        // directory.
        const fs::path path = dir.path() / c.name;
        if (c.before == Before::File) std::ofstream(path) << "old";
        if (c.before == Before::Directory) {
            fs::create_directories(path / "inner");
            std::ofstream(path / "inner" / "f") << "x";
        }
        // For DanglingLink this target is never created, so the later exists check shows that the
        // call made nothing where the link pointed.
        const fs::path pointed = dir.path() / (std::string(c.name) + " target");
        if (c.before == Before::LinkToFile) std::ofstream(pointed) << "elsewhere";
        if (c.before == Before::DanglingLink || c.before == Before::LinkToFile) fs::create_symlink(pointed, path);
        // The error starts out filled, so a creatable answer must clear it and not just leave it
        // as it was.
        std::optional<ns::Error> error = ns::Error{"stale", 1, std::nullopt};

        EXPECT_EQ(QXUtility::creatableAtFilePath(path.string(), c.override, &error), c.creatable);
        // symlink_status does not follow the link, so a dangling link still counts as present.
        EXPECT_EQ(fs::exists(fs::symlink_status(path)), c.existsAfter);
        EXPECT_EQ(fs::exists(pointed), c.before == Before::LinkToFile);
        if (c.creatable) {
            EXPECT_FALSE(error.has_value());
        } else {
            ASSERT_TRUE(error.has_value());
            EXPECT_EQ(error->domain, "QXUtility");
            EXPECT_EQ(error->code, -1041);
            EXPECT_EQ(error->localizedDescription, "Can't write to this path");
        }
    }
}

TEST(DestinationCheck, anAbsentPathIsNotCreatable) {
    std::optional<ns::Error> error;
    EXPECT_FALSE(QXUtility::creatableAtFilePath(std::nullopt, true, &error));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, -1041);
    // Without the out-parameter the answer is still false.
    EXPECT_FALSE(QXUtility::creatableAtFilePath(std::nullopt, true));
}

TEST(DestinationCheck, aFailedRemovalAnswersWithTheRemovalsOwnError) {
    // Nobody, not even root, removes an entry of the kernel's process file system.
    std::optional<ns::Error> error;
    ASSERT_TRUE(fs::exists("/proc/version"));
    EXPECT_FALSE(QXUtility::creatableAtFilePath(std::string("/proc/version"), true, &error));
    EXPECT_TRUE(fs::exists("/proc/version"));
    ASSERT_TRUE(error.has_value());
    // A refused removal passes on its own error in place of the library's generic -1041.
    EXPECT_NE(error->code, -1041);
    EXPECT_NE(error->domain, "QXUtility");
}

}  // namespace
