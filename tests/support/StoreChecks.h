#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Checks that every store of user data (keychain, preferences, media library) keeps what it was
// told or says that it could not: under damaged files, a crash at any point of a write, and a
// second process writing at the same time. Each store's own tests run them on it.
namespace testsupport {

// One store as the checks drive it: texts under keys, each call made the way a fresh launch of
// the app would make it (new objects on the same files). Keys are decimal numbers, which every
// store can take.
struct StoreUnderTest {
    std::string name;
    std::string filePath;
    std::function<bool(const std::string& key, const std::string& value)> write;
    std::function<std::optional<std::string>(const std::string& key)> read;
    std::shared_ptr<void> keepAlive;  // what the store needs for as long as it is used
};
// Makes the store with its files inside the directory.
using StoreFactory = std::function<StoreUnderTest(const std::string& directory)>;

// Every kind of damaged file, each with its documented outcome: a file that is no store
// (garbage, cut short, empty, another kind of property list, texts that cannot be represented,
// nesting tens of thousands of levels deep or sharing its arrays into a tree too large to build,
// larger than a store may be, a link to nothing, a directory) is set aside with its time stamp
// and kept, the store starts afresh; a link to the store is followed; a file without read
// permission refuses changes and is left alone until it can be read; a lock file that cannot be
// taken (a link, a directory, another user's file) is set aside and made anew, the store kept.
// Each fault logs its line.
void expectDocumentedFaultOutcomes(const StoreFactory& make);

// A child process writing one key in a loop is killed with SIGKILL `rounds` times at random
// points: the key always reads as the last value whose write reported success or the one being
// written, in whole; another key is never lost; and temporary files the kills left are gone
// after the next write.
void expectCrashConsistency(const StoreFactory& make, int rounds);

// Two child processes write `each` keys apiece at the same time: every write that reported
// success is on disk afterwards. (Both take a share of the turns under the sanitizers.)
void expectConcurrentWritesKept(const StoreFactory& make, int each);

}  // namespace testsupport
