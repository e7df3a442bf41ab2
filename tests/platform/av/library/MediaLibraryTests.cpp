/*
 * Adapts the media library to the shared store checks: damaged files, writers killed mid-write,
 * and two processes adding at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/av/library/MediaLibrary.h"
#include "tests/support/StoreChecks.h"
#include "tests/support/TestSupport.h"

namespace {

// The library follows the home container; a key is an item's persistent id, and the last item
// added under it holds its value.
testsupport::StoreUnderTest mediaLibraryIn(const std::string& dir) {
    // Handed to the store as a shared_ptr, so the CLIPVORA_HOME override lasts as long as the
    // store holds it, not just this call.
    auto home = std::make_shared<testsupport::ScopedEnv>("CLIPVORA_HOME", dir);
    return {"media library", av::MediaLibrary::itemsPath(),
            [](const std::string& key, const std::string& value) {
                // A key goes through std::stoull, so keys must parse as a number or it throws;
                // "42" adds an item with persistent id 42 and the value.
                return av::MediaLibrary::addItem({std::stoull(key), value});
            },
            [](const std::string& key) -> std::optional<std::string> {
                const auto items = av::MediaLibrary::itemsWithPersistentID(std::stoull(key));
                if (items.empty()) return std::nullopt;
                return items.back().title;
            },
            home};
}

TEST(MediaLibrary, everyDamagedFileHasItsDocumentedOutcome) { testsupport::expectDocumentedFaultOutcomes(mediaLibraryIn); }

TEST(MediaLibrary, aWriterKilledAtAnyPointLeavesTheOldOrTheNewItems) {
    testsupport::expectCrashConsistency(mediaLibraryIn, 80);
}

TEST(MediaLibrary, twoProcessesAddingAtOnceKeepEveryItem) { testsupport::expectConcurrentWritesKept(mediaLibraryIn, 60); }

}  // namespace
