#include "platform/foundation/StoreFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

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
    auto held = FileLock::acquire(lockPath(), mode_);
    if (!held) report("cannot be locked (" + reasonOf(errno) + "); nothing in it is changed");
    return held;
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
    errno = 0;
    auto bytes = FileManager::contentsAtPath(path_);
    if (!bytes) return {Kind::Unreadable, {}, reasonOf(errno ? errno : EIO)};
    auto plist = PropertyListSerialization::propertyListWithData(*bytes);
    if (!plist || !shape_(*plist)) return {Kind::Bad, {}, "is not a property list of this store"};
    return {Kind::Parsed, std::move(*plist), {}};
}

bool StoreFile::setAside(const std::string& reason) const {
    const std::string stamp = utcStamp();
    // Two bad files in one second get told apart by a count.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string aside =
            path_ + ".unreadable-" + stamp + (attempt ? "-" + std::to_string(attempt) : std::string());
        if (FileManager::moveItemAtPath(path_, aside)) {
            report(reason + "; it is kept as " + aside + " and the store starts afresh");
            return true;
        }
        if (errno != EEXIST) break;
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
    case Probe::Kind::Bad:
        return {setAside(found.reason), {}};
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
        report("is not written: the new contents hold a text that cannot be stored");
        return false;
    }
    errno = 0;
    if (FileManager::writeAtomically(target, *bytes, mode_)) return true;
    report("cannot be written (" + reasonOf(errno ? errno : EIO) + "); the change is not kept");
    return false;
}

}  // namespace ns
