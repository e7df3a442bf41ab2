#include "tests/support/StoreChecks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/FileManager.h"
#include "platform/foundation/StoreFile.h"
#include "tests/support/BinaryPlistBuilder.h"
#include "tests/support/TestSupport.h"

namespace testsupport {

namespace {

namespace fs = std::filesystem;

// The check each fault leads to; LockSetAside also makes checkFault snapshot the lock file as the
// spoiled path instead of the store.
enum class Outcome { SetAside, Followed, Refused, LockSetAside };

// One row of the table: spoil damages the store file or its lock after key 1 = kept is written,
// with the temporary directory at hand for link targets and moved files.
struct Fault {
    const char* name;
    std::function<void(const std::string& file, const fs::path& dir)> spoil;
    Outcome outcome;
    const char* line = nullptr;  // what the console says of it, beyond the outcome's own words
    bool othersFile = false;     // the spoiled file is another user's (root's, as the store sees it)
};

// Writes with mode 0600 through the app's own atomic write. ASSERT_TRUE inside a void helper
// returns only from this helper, so a failed write is recorded as a failure while the caller goes
// on.
void replaceWith(const std::string& file, const std::string& bytes) {
    ASSERT_TRUE(ns::FileManager::writeAtomically(file, bytes, 0600)) << file;
}

// The lock file sits beside the store under the store's name plus ".lock"; the lock faults and
// expectLockSetAside both depend on this naming.
std::string lockOf(const std::string& file) { return file + ".lock"; }

// Builds the deep nesting texts in one allocation; for example, repeated("<array>", 40'000) is 7 ×
// 40,000 = 280,000 bytes.
std::string repeated(std::string_view text, std::size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// Built on the first call and kept for the program's life, so every factory walks the same rows in
// the same order.
const std::vector<Fault>& faults() {
    static const std::vector<Fault> table = {
        {"garbage", [](auto& file, auto&) { replaceWith(file, "this is no property list\n"); }, Outcome::SetAside},
        {"cut short",
         [](auto& file, auto&) {
             // A file that cannot be read gives an empty text and so an empty half; after the
             // write just made, a 200-byte store becomes its first 100 bytes.
             const auto bytes = ns::FileManager::contentsAtPath(file).value_or("");
             replaceWith(file, bytes.substr(0, bytes.size() / 2));
         },
         Outcome::SetAside},
        {"another kind of property list",
         [](auto& file, auto&) { replaceWith(file, "<?xml version=\"1.0\"?><plist><string>x</string></plist>"); },
         Outcome::SetAside},
        {"NUL in a UTF-16 key",
         [](auto& file, auto&) { replaceWith(file, bplist::oneEntry(bplist::utf16Text(std::u16string_view(u"a\0b", 3)), bplist::asciiText("v"))); },
         Outcome::SetAside},
        {"lone surrogate in a key",
         [](auto& file, auto&) { replaceWith(file, bplist::oneEntry(bplist::utf16Text(u"a\xd800"), bplist::asciiText("v"))); },
         Outcome::SetAside},
        {"NUL in an XML text",
         [](auto& file, auto&) {
             // The NUL goes in through std::string(1, '\0') because a NUL inside a string literal
             // would end the concatenated text there.
             replaceWith(file, "<?xml version=\"1.0\"?><plist><dict><key>1</key><string>a" + std::string(1, '\0') +
                                   "b</string></dict></plist>");
         },
         Outcome::SetAside},
        {"key that is not UTF-8",
         [](auto& file, auto&) {
             // A lone \xc3 starts a two-byte UTF-8 sequence with nothing after it, so the key's
             // bytes are not valid UTF-8.
             replaceWith(file, "<?xml version=\"1.0\"?><plist><dict><key>\xc3</key><string>v</string></dict></plist>");
         },
         Outcome::SetAside},
        {"link to nothing",
         [](auto& file, auto& dir) {
             // The store is removed first because symlink fails when the name already exists;
             // nothing is created under dir/nowhere, so the link dangles.
             ns::FileManager::removeItemAtPath(file);
             ASSERT_EQ(::symlink((dir / "nowhere" / "store").c_str(), file.c_str()), 0);
         },
         Outcome::SetAside},
        {"directory in its place",
         [](auto& file, auto&) {
             ns::FileManager::removeItemAtPath(file);
             // Making file/inside leaves a non-empty directory at the store's path.
             ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(file + "/inside", true));
         },
         Outcome::SetAside},
        {"zero bytes", [](auto& file, auto&) { replaceWith(file, ""); }, Outcome::SetAside},
        {"link to the store",
         [](auto& file, auto& dir) {
             // The real store moves to moved-store and a link takes its name, so reads through the
             // link still find key 1 = kept.
             ASSERT_TRUE(ns::FileManager::moveItemAtPath(file, (dir / "moved-store").string()));
             ASSERT_EQ(::symlink((dir / "moved-store").c_str(), file.c_str()), 0);
         },
         Outcome::Followed},
        {"no read permission", [](auto& file, auto&) { ASSERT_EQ(::chmod(file.c_str(), 0), 0); }, Outcome::Refused},
        // Tens of thousands of levels overflowed the stack of every launch that read them.
        {"nested 40,000 levels deep in XML",
         [](auto& file, auto&) {
             // Every opening tag has a closing one, so the document is well formed and only its
             // depth is at fault.
             replaceWith(file, "<?xml version=\"1.0\"?><plist>" + repeated("<array>", 40'000) +
                                   repeated("</array>", 40'000) + "</plist>");
         },
         Outcome::SetAside},
        {"nested 40,000 levels deep in binary", [](auto& file, auto&) { replaceWith(file, bplist::nestedArrays(40'000)); },
         Outcome::SetAside},
        {"arrays sharing their children, 2^40 of them",
         [](auto& file, auto&) { replaceWith(file, bplist::nestedArrays(40, 2)); }, Outcome::SetAside},
        {"larger than a store may be",
         [](auto& file, auto&) {
             // The padding alone is kMaximumBytes characters, so with the XML around it the file
             // is strictly over the limit. Key 1 = kept comes before the padding, yet the outcome
             // still requires it to be gone.
             replaceWith(file, "<?xml version=\"1.0\"?><plist><dict><key>1</key><string>kept</string><key>pad</key><string>" +
                                   std::string(ns::StoreFile::kMaximumBytes, 'x') + "</string></dict></plist>");
         },
         Outcome::SetAside, "is larger than a store may be"},
        // A bad lock file made every change fail at every launch.
        {"lock file that is a link to nothing",
         [](auto& file, auto& dir) {
             // Any existing lock is removed first so that symlink can take its name; the target
             // does not exist.
             ns::FileManager::removeItemAtPath(lockOf(file));
             ASSERT_EQ(::symlink((dir / "nowhere" / "lock").c_str(), lockOf(file).c_str()), 0);
         },
         Outcome::LockSetAside, "has a lock file that is a link"},
        {"lock file that is a directory",
         [](auto& file, auto&) {
             ns::FileManager::removeItemAtPath(lockOf(file));
             // As with the store, a non-empty directory now stands where the lock file was.
             ASSERT_TRUE(ns::FileManager::createDirectoryAtPath(lockOf(file) + "/inside", true));
         },
         Outcome::LockSetAside, "has a lock file that is not a file"},
        {"lock file of another user",
         [](auto& file, auto&) { ASSERT_EQ(::chmod(lockOf(file).c_str(), 0), 0); }, Outcome::LockSetAside,
         "has a lock file that this user cannot open", true},
    };
    return table;
}

// What sits at a path, enough to tell that a set-aside file is the spoiled one.
std::string snapshot(const std::string& path) {
    // lstat, not stat, so that a link is reported with its target rather than followed; for
    // example, a dangling store reads "link to <dir>/nowhere/store".
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return "(nothing)";
    if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(path).string();
    if (S_ISDIR(st.st_mode)) return "(directory)";
    return ns::FileManager::contentsAtPath(path).value_or("(unreadable)");
}

// Lists entries of the file's own directory whose names begin with "<name>.unreadable-", in
// directory iteration order.
std::vector<std::string> setAsideFiles(const std::string& file) {
    const fs::path path(file);
    const std::string prefix = path.filename().string() + ".unreadable-";
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) {
        if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path().string());
    }
    return found;
}

// Turns an absent value into "(absent)", so that answers from a child process and failure messages
// stay plain text.
std::string describe(const std::optional<std::string>& value) { return value ? *value : "(absent)"; }

// After a set-aside, the old key 1 is gone and a new write works. Exactly one set-aside file must
// exist, hold what the spoil left there and be named in the console's "is kept as" line.
void expectSetAside(StoreUnderTest& store, const std::string& spoiled, const ConsoleCapture& console) {
    EXPECT_EQ(store.read("1"), std::nullopt);
    EXPECT_TRUE(store.write("2", "new"));
    EXPECT_EQ(store.read("2"), "new");
    const auto aside = setAsideFiles(store.filePath);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(snapshot(aside[0]), spoiled);
    EXPECT_TRUE(console.contains("is kept as " + aside[0])) << console.text();
}

void expectRefused(StoreUnderTest& store, const fs::path& dir, const std::string& before, const ConsoleCapture& console) {
    // As root, the read and write run in an unprivileged child, because root reads a mode 0 file
    // regardless. Both results come back as one text, which must be "(absent), refused".
    const std::string answer = runWithoutPrivileges(dir, [&] {
        return describe(store.read("1")) + ", " + (store.write("2", "new") ? "written" : "refused");
    });
    EXPECT_EQ(answer, "(absent), refused");
    EXPECT_TRUE(console.contains("cannot be read")) << console.text();
    // Once it can be read again nothing is missing, and changes merge into it.
    ASSERT_EQ(::chmod(store.filePath.c_str(), 0600), 0);
    // After mode 0600 is restored, the bytes must equal the snapshot taken before the spoil, so
    // the refused write did not touch the file.
    EXPECT_EQ(snapshot(store.filePath), before);
    EXPECT_EQ(store.read("1"), "kept");
    EXPECT_TRUE(store.write("2", "new"));
    EXPECT_EQ(store.read("1"), "kept");
    // The unreadable store must not have been set aside.
    EXPECT_TRUE(setAsideFiles(store.filePath).empty());
}

// The store's contents are untouched; the lock file is set aside and made anew by the first
// change, which succeeds.
void expectLockSetAside(StoreUnderTest& store, const fs::path& dir, const Fault& fault, const std::string& spoiled,
                        const ConsoleCapture& console) {
    const std::string lock = lockOf(store.filePath);
    // Only for the other user's lock is the lock kept owned by root while the directory goes to
    // the unprivileged user, so the child really cannot open it; the other lock faults pass an
    // empty list.
    const std::vector<fs::path> kept = fault.othersFile ? std::vector<fs::path>{lock} : std::vector<fs::path>{};
    const std::string answer = runWithoutPrivileges(
        dir, [&] { return describe(store.read("1")) + ", " + (store.write("2", "new") ? "written" : "refused"); }, kept);
    // The store's contents survive the bad lock: key 1 still reads kept and the write succeeds.
    EXPECT_EQ(answer, "kept, written");
    EXPECT_EQ(store.read("2"), "new");
    // A second write must also succeed, with the newly made lock in place.
    EXPECT_TRUE(store.write("3", "again"));
    // The set-aside name is derived from the lock's path, so the prefix here is
    // "<store>.lock.unreadable-".
    const auto aside = setAsideFiles(lock);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(snapshot(aside[0]), spoiled);
    EXPECT_TRUE(console.contains("it is kept as " + aside[0])) << console.text();
    // Only the lock was set aside, never the store beside it.
    EXPECT_TRUE(setAsideFiles(store.filePath).empty());
}

void checkFault(const StoreFactory& make, const Fault& fault) {
    // Each fault gets its own directory and store, so no damage carries over into the next row.
    TempDir dir;
    StoreUnderTest store = make(dir.str());
    SCOPED_TRACE(store.name + ", " + fault.name);
    ASSERT_TRUE(store.write("1", "kept"));
    // The healthy store's snapshot, used only by the Refused check to show that nothing changed.
    const std::string before = snapshot(store.filePath);
    fault.spoil(store.filePath, dir.path());
    // Taken before any store call, so it records the damage itself; lock faults snapshot the lock
    // file.
    const std::string spoiled = snapshot(fault.outcome == Outcome::LockSetAside ? lockOf(store.filePath) : store.filePath);
    // Capture starts after the spoil, so only messages from the store calls below are seen.
    ConsoleCapture console;

    switch (fault.outcome) {
    case Outcome::SetAside:
        expectSetAside(store, spoiled, console);
        break;
    case Outcome::Followed:
        // A followed link must keep key 1, accept key 2 and still be a link afterwards, not a file
        // written over it.
        EXPECT_EQ(store.read("1"), "kept");
        EXPECT_TRUE(store.write("2", "new"));
        EXPECT_EQ(store.read("1"), "kept");
        EXPECT_EQ(store.read("2"), "new");
        EXPECT_TRUE(fs::is_symlink(store.filePath));
        break;
    case Outcome::Refused:
        expectRefused(store, dir.path(), before, console);
        break;
    case Outcome::LockSetAside:
        expectLockSetAside(store, dir.path(), fault, spoiled, console);
        break;
    }
    // The fault's own line is checked in addition to the outcome's words, after the outcome helper
    // has run.
    if (fault.line) EXPECT_TRUE(console.contains(fault.line)) << console.text();
}

// Values of many lengths, so that a torn file could not pass for a whole one.
std::string valueFor(long n) { return "value " + std::to_string(n) + " " + std::string(n * 37 % 53, '.'); }

// Skips the six characters of "value " and parses up to the following space. For example,
// valueFor(12) is "value 12 " with 12 × 37 % 53 = 20 dots, and parsing it gives 12.
long numberIn(const std::string& value) { return std::stol(value.substr(6)); }

// Counts entries named ".<name>.tmp-…" beside the file, the pattern an interrupted write leaves;
// after the crash check's final write this must be zero.
std::size_t temporaryFilesBeside(const std::string& file) {
    const fs::path path(file);
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        count += entry.path().filename().string().starts_with(prefix) ? 1 : 0;
    return count;
}

}  // namespace

void expectDocumentedFaultOutcomes(const StoreFactory& make) {
    // A failed ASSERT inside one row ends only that row's checkFault, and the next fault still
    // runs.
    for (const auto& fault : faults()) checkFault(make, fault);
}

void expectCrashConsistency(const StoreFactory& make, int rounds) {
    // Memory-backed when /dev/shm is usable, so repeated rounds do not wait on a disk.
    TempDir dir(TempDir::Medium::Memory);
    StoreUnderTest store = make(dir.str());
    // Key 1 is written once, before any kill, and must survive every round.
    ASSERT_TRUE(store.write("1", "anchor"));
    // A fixed seed, so the kill points repeat from run to run.
    std::mt19937 random(20240611);
    std::chrono::microseconds step(500);  // one write's time, learnt as the children report
    long known = 0;  // the newest value on disk: nothing yet
    // The number of rounds comes from turnsForThisBuild, not directly from rounds.
    for (int round = 0, turns = turnsForThisBuild(rounds); round < turns; ++round) {
        SCOPED_TRACE(store.name + ", round " + std::to_string(round));
        // The child continues from known + 1, so each value it writes is numbered above anything
        // already on disk. It reports a number only after its write returned true, and exits with
        // status 1 on a failed write.
        auto child = ChildProcess::start([&](const ChildProcess::Report& report) {
            for (long n = known + 1;; ++n) {
                if (!store.write("2", valueFor(n))) ::_exit(1);
                report(n);
            }
        });
        // Opens the child's gate; until then it has written nothing.
        child->release();
        // Killed after zero to three reported writes, somewhere in the next one.
        long acknowledged = known;
        // random() % 4 waits for 0 to 3 reports; a closed report pipe ends the wait early.
        for (int wanted = static_cast<int>(random() % 4); wanted > 0; --wanted) {
            auto n = child->next();
            if (!n) break;
            acknowledged = *n;
        }
        // Once two reports have come, their mean gap replaces the previous step, so the kill delay
        // below spans about one write.
        if (child->typicalStep().count() > 0) step = child->typicalStep();
        // The delay is drawn from 0 to step microseconds inclusive; with step 500 that is any of
        // 501 values.
        child->kill(std::chrono::microseconds(random() % (step.count() + 1)));
        while (auto n = child->next()) acknowledged = *n;
        // -1 is what wait gives for a signal death; an ordinary exit, such as status 1 after a
        // failed write, gives its exit code instead.
        ASSERT_EQ(child->wait(), -1) << "the writer stopped by itself: a write failed";

        const auto found = store.read("2");
        // Nothing acknowledged and nothing found is allowed, because the very first write may have
        // been killed before it landed.
        if (acknowledged == 0 && !found) continue;
        // The value must be whole and either the last acknowledged one or the one in flight; for
        // example, acknowledged 7 allows value 7 or value 8.
        ASSERT_TRUE(found == valueFor(acknowledged) || found == valueFor(acknowledged + 1))
            << "acknowledged " << acknowledged << ", found " << describe(found);
        ASSERT_EQ(store.read("1"), "anchor");
        // The next round continues after whatever was found, so a write that landed but was not
        // reported is not reused under the same number.
        known = numberIn(*found);
    }
    // One more write after the last kill; it must clear any temporary files the kills left.
    ASSERT_TRUE(store.write("2", valueFor(known + 1)));
    EXPECT_EQ(temporaryFilesBeside(store.filePath), 0u);
}

void expectConcurrentWritesKept(const StoreFactory& make, int writes) {
    TempDir dir(TempDir::Medium::Memory);
    // Each writer's share of the requested writes.
    const int each = turnsForThisBuild(writes, 2);
    StoreUnderTest store = make(dir.str());
    // store is captured by reference; after fork each child works on its own copy of that memory.
    auto writer = [&](long first) {
        return ChildProcess::start([&store, first, each](const ChildProcess::Report& report) {
            // Keys start at 1000 and 2000, so the writers share no key as long as each writes
            // fewer than 1000.
            for (long key = first; key < first + each; ++key) {
                // Only successful writes are reported, so a refused write shows up as a short
                // count below rather than as a missing key.
                if (store.write(std::to_string(key), valueFor(key))) report(key);
            }
        });
    };
    auto one = writer(1000), two = writer(2000);
    // Both children are released only after both have forked, so their writes overlap.
    one->release();
    two->release();
    std::vector<long> reported;
    // Reports are read child by child until each pipe closes at the child's exit, and then that
    // child's exit status must be 0.
    for (auto* child : {one.get(), two.get()}) {
        while (auto key = child->next()) reported.push_back(*key);
        EXPECT_EQ(child->wait(), 0);
    }
    EXPECT_EQ(reported.size(), static_cast<std::size_t>(2 * each)) << store.name << ": writes that failed";
    std::size_t missing = 0;
    // Each reported key must read back its exact value; a missing or different value counts as one
    // missing write.
    for (const long key : reported) missing += store.read(std::to_string(key)) == valueFor(key) ? 0 : 1;
    EXPECT_EQ(missing, 0u) << store.name << ": of " << reported.size() << " successful writes";
}

}  // namespace testsupport
