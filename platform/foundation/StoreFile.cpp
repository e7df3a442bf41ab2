#include "platform/foundation/StoreFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Console.h"
#include "platform/foundation/FileManager.h"

namespace ns {

namespace {

std::string reasonOf(int error) { return Console::errorText(error); }

// "20240131T235959Z": sorts by time, and holds no character a file name could trip on.
std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Moves what is at the path to "<path>.unreadable-<stamp>", where it is kept: the new name, or
// nothing (errno telling why) when it cannot be moved.
std::optional<std::string> moveAside(const std::string& path) {
    const std::string stamp = utcStamp();
    // Two bad files in one second get told apart by a count.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside =
            path + ".unreadable-" + stamp + (attempt ? "-" + std::to_string(attempt) : std::string());
        if (FileManager::moveItemAtPath(path, aside)) return aside;
        if (errno != EEXIST) break;
    }
    return std::nullopt;
}

// Why no process of this user could take a lock on the lock file at the path; nothing when one
// can, or when it cannot for a passing reason (no descriptors left, no directory yet).
std::optional<std::string> lockFileFault(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) return "is a link";
    if (!S_ISREG(st.st_mode)) return "is not a file";
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (errno != EACCES && errno != EPERM) return std::nullopt;
    return "this user cannot open (it belongs to user " + std::to_string(st.st_uid) + ")";
}

std::string tooLarge(std::uint64_t bytes) {
    return "is larger than a store may be (" + std::to_string(bytes) + " bytes)";
}

// The file a link leads to, so that a write replaces the store and not the link.
std::string writeTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

struct StoreFile::Probe {
    enum class Kind { Fresh, Parsed, Unreadable, Bad } kind = Kind::Fresh;
    PlistValue value;
    std::string reason;
};

StoreFile::StoreFile(std::string path, std::string name, Shape shape, mode_t mode)
    : path_(std::move(path)), name_(std::move(name)), shape_(std::move(shape)), mode_(mode) {}

void StoreFile::report(const std::string& text) const { Console::log(name_ + " at " + path_ + " " + text); }

std::optional<FileLock> StoreFile::lock() const {
    if (auto held = FileLock::acquire(lockPath(), mode_)) return held;
    if (repairLockFile()) {
        if (auto held = FileLock::acquire(lockPath(), mode_)) return held;
    }
    report("cannot be locked (" + reasonOf(errno) + "); nothing in it is changed");
    return std::nullopt;
}

// A bad lock file is set aside under a lock on its directory, so that of several processes that
// find it at once one sets it aside, and none sets aside the new file another has just made.
// True when the next try may succeed; otherwise errno is what the lock failed with.
bool StoreFile::repairLockFile() const {
    const int error = errno;
    const std::string lockFile = lockPath();
    const auto directory = lockFileFault(lockFile) ? FileLock::acquireDirectoryOf(lockFile) : std::nullopt;
    if (!directory) {
        errno = error;
        return false;
    }
    const auto fault = lockFileFault(lockFile);
    if (!fault) return true;  // made good by another process meanwhile
    if (const auto aside = moveAside(lockFile)) {
        report("has a lock file that " + *fault + "; it is kept as " + *aside + " and a new one is made");
        return true;
    }
    report("has a lock file that " + *fault + ", and it cannot be set aside (" + reasonOf(errno) + ")");
    errno = error;
    return false;
}

StoreFile::Probe StoreFile::probe() const {
    using Kind = Probe::Kind;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return {Kind::Unreadable, {}, reasonOf(errno)};
    }
    if (S_ISLNK(st.st_mode) && ::stat(path_.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ELOOP) return {Kind::Bad, {}, "is a link that leads to no file"};
        return {Kind::Unreadable, {}, reasonOf(errno)};
    }
    if (!S_ISREG(st.st_mode)) return {Kind::Bad, {}, "is not a file"};
    if (st.st_size == 0) return {Kind::Bad, {}, "is empty"};
    if (static_cast<std::uint64_t>(st.st_size) > kMaximumBytes) return {Kind::Bad, {}, tooLarge(st.st_size)};
    errno = 0;
    auto bytes = FileManager::contentsAtPath(path_);
    if (!bytes) return {Kind::Unreadable, {}, reasonOf(errno ? errno : EIO)};
    if (bytes->size() > kMaximumBytes) return {Kind::Bad, {}, tooLarge(bytes->size())};
    auto plist = PropertyListSerialization::propertyListWithData(*bytes);
    if (!plist || !shape_(*plist)) return {Kind::Bad, {}, "is not a property list of this store"};
    return {Kind::Parsed, std::move(*plist), {}};
}

bool StoreFile::setAside(const std::string& reason) const {
    if (const auto aside = moveAside(path_)) {
        report(reason + "; it is kept as " + *aside + " and the store starts afresh");
        return true;
    }
    report(reason + ", and it cannot be set aside (" + reasonOf(errno) + "); it is left as it is");
    return false;
}

StoreFile::Loaded StoreFile::load(const FileLock&) const {
    Probe found = probe();
    switch (found.kind) {
    case Probe::Kind::Fresh:
        return {true, {}};
    case Probe::Kind::Parsed:
        return {true, std::move(found.value)};
    case Probe::Kind::Unreadable:
        report("cannot be read (" + found.reason + "); changes are refused until it can be");
        return {false, {}};
    case Probe::Kind::Bad: {
        const bool aside = setAside(found.reason);
        return {aside, {}, aside};
    }
    }
    return {false, {}};
}

StoreFile::Loaded StoreFile::loadForReading() const {
    Probe found = probe();
    if (found.kind == Probe::Kind::Fresh) return {true, {}};
    if (found.kind == Probe::Kind::Parsed) return {true, std::move(found.value)};
    if (auto held = lock()) return load(*held);
    return {found.kind == Probe::Kind::Bad, {}};
}

bool StoreFile::save(const FileLock&, const PlistValue& value, PropertyListSerialization::Format format) const {
    const std::string target = writeTarget(path_);
    if (const int removed = FileManager::removeLeftoverTemporaryFiles(target))
        report("had " + std::to_string(removed) + " temporary file(s) of an interrupted write; removed");
    const auto bytes = PropertyListSerialization::dataWithPropertyList(value, format);
    if (!bytes) {
        report("is not written: the new contents hold a text that cannot be stored or nest too deep");
        return false;
    }
    if (bytes->size() > kMaximumBytes) {
        report("is not written: the new contents would take " + std::to_string(bytes->size()) +
               " bytes, more than a store may hold");
        return false;
    }
    errno = 0;
    if (FileManager::writeAtomically(target, *bytes, mode_)) return true;
    report("cannot be written (" + reasonOf(errno ? errno : EIO) + "); the change is not kept");
    return false;
}

}  // namespace ns
