/*
 * Runs a child that adds the same file to the assets library in a loop and kills it at a random
 * point, round after round. Then each asset must hold the full source bytes and the name
 * "clip.mov", there must be at least as many assets as additions the child reported, and one more
 * addition must leave no staging directory beside the library.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/av/library/AssetsLibrary.h"
#include "platform/foundation/FileManager.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// A writer killed at random points leaves the library holding whole assets only, and the next
// addition clears what the kills left beside it.
TEST(AssetsLibrary, aWriterKilledAtAnyPointLeavesOnlyWholeAssets) {
    testsupport::TempDir home(testsupport::TempDir::Medium::Memory);
    testsupport::ScopedEnv env("CLIPVORA_HOME", home.str());
    const std::string source = home.str() + "/source.mov";
    // 256 << 10 is 262144 bytes, so a copy that was cut short shows up as a mismatch against
    // bytes.
    const std::string bytes(256 << 10, 'm');
    ASSERT_TRUE(ns::FileManager::writeAtomically(source, bytes));
    const fs::path library = av::AssetsLibrary::libraryDirectory();

    std::mt19937 random(7);
    std::chrono::microseconds step(1000);
    long acknowledged = 0;
    for (int round = 0, turns = testsupport::turnsForThisBuild(40); round < turns; ++round) {
        auto child = testsupport::ChildProcess::start([&](const testsupport::ChildProcess::Report& report) {
            for (long n = 1;; ++n) {
                if (!av::AssetsLibrary::writeAssetWithContentsOfFile(source, "clip.mov")) ::_exit(1);
                report(n);
            }
        });
        child->release();
        for (int wanted = static_cast<int>(random() % 3); wanted > 0; --wanted) {
            if (!child->next()) break;
            ++acknowledged;
        }
        // Anywhere in the next addition, however long one takes here.
        if (child->typicalStep().count() > 0) step = child->typicalStep();
        // The kill comes between 0 and step microseconds later; with the starting 1000 µs, that is
        // up to 1 ms into the next addition.
        child->kill(std::chrono::microseconds(random() % (step.count() + 1)));
        while (child->next()) ++acknowledged;
        ASSERT_EQ(child->wait(), -1) << "an addition failed";
    }

    long assets = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(library, ec)) {
        SCOPED_TRACE(entry.path().string());
        ++assets;
        EXPECT_TRUE(ns::FileManager::contentsAtPath((entry.path() / "data").string()) == bytes) << "data cut short";
        EXPECT_EQ(ns::FileManager::contentsAtPath((entry.path() / "filename").string()), "clip.mov");
    }
    // Greater-or-equal, since a kill can land after an addition finished but before its report
    // arrived.
    EXPECT_GE(assets, acknowledged);

    ASSERT_TRUE(av::AssetsLibrary::writeAssetWithContentsOfFile(source, "clip.mov"));
    for (const auto& entry : fs::directory_iterator(library.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("PhotoLibrary.staging-")) << entry.path();
}

}  // namespace
