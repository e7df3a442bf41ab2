/*
 * Carries out FileManager's file operations over POSIX calls. Moves across file systems copy a
 * tree with lstat, recreating files, directories and links under names that must not yet exist,
 * and remove a partial copy on failure. Atomic writes go through a temporary file beside the
 * target, locked with flock until it is renamed into place; removeAbandonedTemporaryFile uses that
 * lock to tell a live write's file from one a dead process left, and removeLeftoverTemporaryFiles
 * and temporaryFileTarget match the same name pattern.
 */
#include "platform/foundation/FileManager.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ns {

namespace {

// Closes the descriptor on every return path; a negative fd is left alone.
struct FdCloser {
    int fd;
    ~FdCloser() { if (fd >= 0) ::close(fd); }
};

// "a" gives ".", "/a" gives "/", "a/b/c" gives "a/b"; a trailing slash is not stripped, so "a/"
// gives "a".
std::string parentOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write may take fewer bytes than asked, so it loops; EINTR retries, any other error fails with
// errno set.
bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies in 64 KiB chunks until read returns 0.
bool copyFileContents(int in, int out) {
    std::vector<char> buf(1 << 16);
    for (;;) {
        ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) return true;
        if (!writeAll(out, buf.data(), static_cast<size_t>(r))) return false;
    }
}

// O_EXCL and mkdir both fail on an existing name, so the copy can never replace anything.
bool copyTree(const std::string& src, const std::string& dst);

// mode comes from the source's lstat. A failed copy or fsync unlinks the half-written destination;
// a failed open of the destination touches nothing already there.
bool copyRegular(const std::string& src, const std::string& dst, mode_t mode) {
    FdCloser in{::open(src.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return false;
    FdCloser out{::open(dst.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777)};
    if (out.fd < 0) return false;
    bool ok = copyFileContents(in.fd, out.fd) && ::fsync(out.fd) == 0;
    if (!ok) ::unlink(dst.c_str());
    return ok;
}

bool copyDirectory(const std::string& src, const std::string& dst, mode_t mode) {
    // Made 0700 and given the source's mode only after its entries are copied, so a read-only
    // source directory still receives them.
    if (::mkdir(dst.c_str(), 0700) != 0) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(src.c_str()), ::closedir);
    bool ok = dir != nullptr;
    while (ok) {
        // readdir returns null both at the end and on error; only errno tells them apart, so it is
        // cleared before each call.
        errno = 0;
        dirent* e = ::readdir(dir.get());
        if (!e) {
            ok = errno == 0;
            break;
        }
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        ok = copyTree(src + "/" + name, dst + "/" + name);
    }
    if (ok) ok = ::chmod(dst.c_str(), mode & 07777) == 0;
    // Any failure removes the whole partial destination tree, entries already copied included.
    if (!ok) FileManager::removeItemAtPath(dst);
    return ok;
}

bool copyTree(const std::string& src, const std::string& dst) {
    struct stat st {};
    // lstat, so a link is copied as a link, never followed.
    if (::lstat(src.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return copyRegular(src, dst, st.st_mode);
    if (S_ISDIR(st.st_mode)) return copyDirectory(src, dst, st.st_mode);
    if (S_ISLNK(st.st_mode)) {
        // st_size is the link text's length; the extra byte lets a link that grew since lstat show
        // as a full buffer and be refused.
        std::vector<char> target(static_cast<size_t>(st.st_size) + 1);
        ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
        return ::symlink(std::string(target.data(), static_cast<size_t>(n)).c_str(), dst.c_str()) == 0;
    }
    return false;  // Devices, sockets and pipes are not moved between file systems.
}

// Temporary files of a write sit beside the file: "." + its name + ".tmp-" + six random characters.
constexpr std::string_view kTemporaryPattern = "XXXXXX";

// "/data/cfg.plist" gives ".cfg.plist.tmp-"; with no slash, npos + 1 wraps to 0 and the whole path
// is the name.
std::string temporaryPrefix(const std::string& path) {
    return "." + path.substr(path.find_last_of('/') + 1) + ".tmp-";
}

}  // namespace

// stat follows links, so a dangling link counts as missing.
bool FileManager::fileExistsAtPath(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool FileManager::isDirectoryAtPath(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// On ENOENT the parents are made first by recursion and mkdir is tried again; parent == path stops
// the recursion at "/".
bool FileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, mode_t mode) {
    if (path.empty()) return false;
    if (::mkdir(path.c_str(), mode) == 0) return true;
    // An existing name is success only when it is a directory.
    if (errno == EEXIST) return isDirectoryAtPath(path);
    if (errno != ENOENT || !withIntermediateDirectories) return false;
    std::string parent = parentOf(path);
    if (parent == path || !createDirectoryAtPath(parent, true, mode)) return false;
    if (::mkdir(path.c_str(), mode) == 0) return true;
    return errno == EEXIST && isDirectoryAtPath(path);
}

// lstat, so a link is unlinked rather than followed into.
bool FileManager::removeItemAtPath(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return ::unlink(path.c_str()) == 0;
    bool ok = true;
    if (std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir); dir) {
        // Names are collected before any removal so the readdir walk is not disturbed; a failing
        // child does not stop the others, ok records it.
        std::vector<std::string> names;
        while (dirent* e = ::readdir(dir.get())) {
            std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(std::move(name));
        }
        for (const auto& name : names) ok = removeItemAtPath(path + "/" + name) && ok;
    }
    return ::rmdir(path.c_str()) == 0 && ok;
}

bool FileManager::moveItemAtPath(const std::string& src, const std::string& dst) {
    if (src.empty() || dst.empty()) return false;
    // RENAME_NOREPLACE fails with EEXIST rather than replacing an existing destination.
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) return true;
    switch (errno) {
    case EXDEV:
        return moveItemByCopying(src, dst);
    case EINVAL:
    case ENOSYS: {
        // The file system cannot rename without replacing. A hard link fails on an existing
        // name, so a file still moves safely; a directory gets a check just before the rename.
        struct stat st {};
        if (::lstat(src.c_str(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            // A link failing with EXDEV falls back to copying.
            if (::link(src.c_str(), dst.c_str()) != 0) return errno == EXDEV && moveItemByCopying(src, dst);
            return ::unlink(src.c_str()) == 0;
        }
        struct stat dstStat {};
        // Anything at dst, or an lstat failing for a reason other than ENOENT, refuses the move.
        if (::lstat(dst.c_str(), &dstStat) == 0 || errno != ENOENT) return false;
        return ::rename(src.c_str(), dst.c_str()) == 0;
    }
    default:
        return false;
    }
}

bool FileManager::moveItemByCopying(const std::string& src, const std::string& dst) {
    if (!copyTree(src, dst)) return false;
    // The destination now holds everything; a source that cannot be removed completely is left
    // over rather than the copy undone, which could lose data when the removal went half way.
    removeItemAtPath(src);
    return true;
}

bool FileManager::writeAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    if (path.empty() || path.back() == '/') return false;
    const std::string dir = parentOf(path);
    std::string tmp = dir + "/" + temporaryPrefix(path) + std::string(kTemporaryPattern);
    // mkostemp fills in the six X's inside tmp and creates the file exclusively; fchmod below sets
    // the requested mode.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Held until the rename, and let go by the kernel when the process dies: what tells a live
    // write's temporary file from one a killed write left behind.
    ::flock(fd, LOCK_EX);
    // The chain stops at the first failure; rename swaps the new file in, so readers see the old
    // contents or the new.
    const bool ok = ::fchmod(fd, mode & 07777) == 0 && writeAll(fd, bytes.data(), bytes.size()) &&
                    ::fsync(fd) == 0 && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        // errno is saved across unlink and close so the caller sees the failing step's error.
        const int error = errno;
        ::unlink(tmp.c_str());
        ::close(fd);
        errno = error;
        return false;
    }
    ::close(fd);
    // Make the rename itself durable.
    if (int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    // A failed directory fsync does not fail the write; the file is already in place.
    return true;
}

// Unlinks every name that fits this path's temporary pattern without checking whether a write
// still holds it, and counts the successes.
int FileManager::removeLeftoverTemporaryFiles(const std::string& path) {
    if (path.empty() || path.back() == '/') return 0;
    const std::string dir = parentOf(path);
    const std::string prefix = temporaryPrefix(path);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(dir.c_str()), ::closedir);
    if (!listing) return 0;
    std::vector<std::string> leftovers;
    while (dirent* e = ::readdir(listing.get())) {
        const std::string_view name = e->d_name;
        // For prefix ".a.tmp-", ".a.tmp-Q1w2E3" qualifies and ".a.tmp-Q1" does not.
        if (name.size() == prefix.size() + kTemporaryPattern.size() && name.starts_with(prefix))
            leftovers.emplace_back(name);
    }
    int removed = 0;
    for (const auto& name : leftovers) removed += ::unlink((dir + "/" + name).c_str()) == 0 ? 1 : 0;
    return removed;
}

// Reverses temporaryPrefix: ".cfg.plist.tmp-AbC123" gives "cfg.plist". The six trailing characters
// are not checked; a name of 12 characters or fewer, or one without the leading dot, gives
// nothing.
std::optional<std::string> FileManager::temporaryFileTarget(std::string_view name) {
    constexpr std::string_view kMark = ".tmp-";
    const std::size_t tail = kMark.size() + kTemporaryPattern.size();
    if (name.size() <= 1 + tail || name.front() != '.' || name.substr(name.size() - tail, kMark.size()) != kMark)
        return std::nullopt;
    return std::string(name.substr(1, name.size() - 1 - tail));
}

bool FileManager::removeAbandonedTemporaryFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting on a FIFO; O_NOFOLLOW refuses a link.
    FdCloser file{::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)};
    // A live writeAtomically still holds its lock, so this non-blocking flock fails and the file
    // is kept.
    if (file.fd < 0 || ::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return false;
    // Still the file under that name: its write may have ended with the rename meanwhile.
    struct stat opened {}, named {};
    // Matching inode and device prove the name still points at the locked file.
    if (::fstat(file.fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode) ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev)
        return false;
    return ::unlink(path.c_str()) == 0;
}

std::optional<std::string> FileManager::contentsAtPath(const std::string& path) {
    // An empty path opens nothing and reads as absent.
    FdCloser in{path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return std::nullopt;
    std::string out;
    char buf[1 << 14];
    for (;;) {
        ssize_t r = ::read(in.fd, buf, sizeof buf);
        if (r < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;  // A directory or an I/O error: nothing readable.
        }
        // End of file: the whole contents, empty for an empty file.
        if (r == 0) return out;
        out.append(buf, static_cast<size_t>(r));
    }
}

}  // namespace ns
