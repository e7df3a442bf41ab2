#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/sdk/imagecache/ImageCache.h"
#include "tests/support/TestSupport.h"

namespace {

// An image of `units` x 10 x 10 pixels: its cost is units x 400 bytes.
std::shared_ptr<ui::Image> imageOfUnits(int units) {
    return ui::Image::imageWithPixels(10 * units, 10, std::vector<std::uint8_t>(400u * units, 0x7f));
}

constexpr std::size_t kUnit = 400;

TEST(ImageCacheTest, memoryStaysWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    enum class Op { Store, Read };
    struct Step {
        Op op;
        const char* key;
        int units;
        std::set<std::string> held;  // after the step
        std::size_t cost;            // in units
    };
    // A budget of three units.
    const Step steps[] = {
        {Op::Store, "a", 1, {"a"}, 1},
        {Op::Store, "b", 1, {"a", "b"}, 2},
        {Op::Store, "c", 1, {"a", "b", "c"}, 3},
        {Op::Read, "a", 0, {"a", "b", "c"}, 3},       // a is now the most recent
        {Op::Store, "d", 1, {"a", "c", "d"}, 3},      // b was the least recently used
        {Op::Store, "c", 2, {"c", "d"}, 3},           // a replaced entry is counted once
        {Op::Store, "huge", 4, {"c", "d"}, 3},        // larger than the budget: not kept, nothing dropped
        {Op::Store, "d", 4, {"c"}, 2},                // an oversized replacement drops the old image too
        {Op::Store, "e", 1, {"c", "e"}, 3},
    };
    testsupport::TempDir dir;
    sdk::ImageCache cache(dir.str(), 3 * kUnit);
    const std::set<std::string> keys = {"a", "b", "c", "d", "e", "huge"};
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index++);
        if (step.op == Op::Store) cache.storeImage(step.key, imageOfUnits(step.units));
        else ASSERT_NE(cache.imageFromMemoryCache(step.key), nullptr);
        EXPECT_EQ(cache.memoryCost(), step.cost * kUnit);
        // Only absent keys are looked up, since a hit would change the eviction order; with the
        // cost equal to the held images' sum, the held ones are all there.
        for (const auto& key : keys) {
            if (!step.held.count(key)) {
                EXPECT_EQ(cache.imageFromMemoryCache(key), nullptr) << key;
            }
        }
    }
}

// The disk keeps to its budget the same way, by the files' last use, which is stamped on them:
// a later launch (a new cache on the same directory) evicts in the order the earlier one left.
// A wall clock stepped back does not make the file just stored the oldest.
TEST(ImageCacheTest, diskStaysWithinItsBudgetDroppingTheLeastRecentlyUsedFile) {
    enum class Op { Store, Read, Relaunch, ClockBack };
    struct Step {
        Op op;
        const char* key;
        std::size_t bytes;  // stored, the new budget on a relaunch, or seconds the clock goes back
        std::set<std::string> held;
    };
    const Step steps[] = {
        {Op::Store, "a", 100, {"a"}},
        {Op::Store, "b", 100, {"a", "b"}},
        {Op::Store, "c", 100, {"a", "b", "c"}},
        {Op::Read, "a", 0, {"a", "b", "c"}},            // a is now the most recent
        {Op::Store, "d", 100, {"a", "c", "d"}},         // b was the least recently used
        {Op::Store, "c", 200, {"c", "d"}},              // a replaced file counts once; a goes
        {Op::Store, "huge", 301, {"c", "d"}},           // larger than the budget: not kept
        {Op::Relaunch, "", 200, {"c", "d"}},            // nothing happens until the next store
        {Op::Store, "e", 100, {"e"}},                   // d, then c by their stamps
        {Op::Store, "f", 100, {"e", "f"}},
        {Op::ClockBack, "", 86'400, {"e", "f"}},
        {Op::Store, "g", 100, {"f", "g"}},              // e goes, not g stamped a day back
        {Op::Read, "f", 0, {"f", "g"}},
        {Op::Store, "h", 100, {"f", "h"}},              // the read still counts as the latest use
        {Op::Relaunch, "", 200, {"f", "h"}},
        {Op::Store, "i", 100, {"h", "i"}},              // learnt from the stamps on disk
    };
    testsupport::TempDir dir;
    double clock = 1'700'000'000;
    const auto now = [&clock] { return clock += 1; };
    auto cache = std::make_unique<sdk::ImageCache>(dir.str(), 0, 300, now);
    const std::string stray = dir.str() + "/notes.txt", unfinished = dir.str() + "/.0123.tmp-abcdef";
    ASSERT_TRUE(ns::FileManager::writeAtomically(stray, std::string(500, 'n')));
    ASSERT_TRUE(ns::FileManager::writeAtomically(unfinished, std::string(500, 't')));
    int index = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(index++);
        switch (step.op) {
        case Op::Store:
            EXPECT_EQ(cache->storeDataToDisk(step.key, std::string(step.bytes, 'x')), step.bytes <= cache->diskBudget());
            break;
        case Op::Read:
            ASSERT_TRUE(cache->dataFromDisk(step.key));
            break;
        case Op::Relaunch:
            cache = std::make_unique<sdk::ImageCache>(dir.str(), 0, step.bytes, now);
            break;
        case Op::ClockBack:
            clock -= static_cast<double>(step.bytes);
            break;
        }
        std::set<std::string> held;
        std::size_t bytes = 0;
        for (const char* key : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "huge"}) {
            const auto path = cache->diskPathForKey(key);
            if (!ns::FileManager::fileExistsAtPath(path)) continue;
            held.insert(key);
            bytes += std::filesystem::file_size(path);
        }
        EXPECT_EQ(held, step.held);
        EXPECT_EQ(cache->diskCost(), bytes);
    }
    // What the cache did not name itself is neither counted nor evicted.
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(stray));
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(unfinished));
}

// A write killed half way leaves its temporary file behind. The next count of the directory
// removes it, while the file of a write still under way (its writer holds its lock) stays and
// counts against the budget until that write ends.
TEST(ImageCacheTest, temporaryFilesOfKilledWritesGoAndThoseOfLiveWritesCount) {
    testsupport::TempDir dir;
    double clock = 1'700'000'000;
    sdk::ImageCache cache(dir.str(), 0, 1000, [&clock] { return clock += 1; });
    const auto temporaryOf = [&](const std::string& key) {
        return dir.str() + "/." + sdk::ImageCache::cacheFileName(key) + ".tmp-Ab12Cd";
    };
    const std::string killed = temporaryOf("killed"), live = temporaryOf("live");
    ASSERT_TRUE(ns::FileManager::writeAtomically(killed, std::string(600, 'k')));
    ASSERT_TRUE(ns::FileManager::writeAtomically(live, std::string(300, 'l')));
    const int writer = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);  // the live write's own lock
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);

    ASSERT_TRUE(cache.storeDataToDisk("a", std::string(400, 'a')));  // the first store counts
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(killed));
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(live));
    EXPECT_EQ(cache.diskCost(), 700u);

    ASSERT_TRUE(cache.storeDataToDisk("b", std::string(400, 'b')));  // over: a goes, the live file stays
    EXPECT_FALSE(cache.dataFromDisk("a"));
    EXPECT_TRUE(ns::FileManager::fileExistsAtPath(live));
    EXPECT_EQ(cache.diskCost(), 700u);

    ::close(writer);  // the writer dies
    ASSERT_TRUE(cache.storeDataToDisk("c", std::string(400, 'c')));  // over again: its file goes first
    EXPECT_FALSE(ns::FileManager::fileExistsAtPath(live));
    EXPECT_TRUE(cache.dataFromDisk("b"));
    EXPECT_TRUE(cache.dataFromDisk("c"));
    EXPECT_EQ(cache.diskCost(), 800u);
}

// Addresses come from the feed: none of their text may steer where a cache file lands.
TEST(ImageCacheTest, diskFilesAreNamedByTheAddressDigestInsideTheCacheDirectory) {
    const std::vector<std::string> keys = {
        "http://127.0.0.1:8080/covers/1.png",
        "http://127.0.0.1:8080/../../../../etc/passwd",
        "http://127.0.0.1/a/b?c=/d/../e#f",
        "",
        std::string("http://127.0.0.1/nul\0/x", 23),
    };
    testsupport::TempDir dir;
    const auto cacheDir = dir.path() / "Library" / "Caches" / "images";
    sdk::ImageCache cache(cacheDir.string(), 0);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(cache.storeDataToDisk(keys[i], "bytes " + std::to_string(i)));
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(cache.dataFromDisk(keys[i]), "bytes " + std::to_string(i)) << i;
    }
    EXPECT_EQ(sdk::ImageCache::cacheFileName(""), "d41d8cd98f00b204e9800998ecf8427e");

    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        ++files;
        EXPECT_EQ(entry.path().parent_path(), cacheDir);
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex("[0-9a-f]{32}")))
            << entry.path();
    }
    EXPECT_EQ(files, keys.size());
}

}  // namespace
