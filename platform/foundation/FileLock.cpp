#include "platform/foundation/FileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/foundation/PathComponents.h"

namespace ns {

namespace {

// Waits for the lock on the open file; closes it when the lock cannot be had.
int lockOrClose(int fd) {
    if (fd < 0) return fd;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<FileLock> FileLock::acquire(const std::string& lockPath, mode_t mode) {
    // A link in place of the lock file is not followed: the lock never creates a file elsewhere.
    const int fd = lockOrClose(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode & 0666));
    if (fd < 0) return std::nullopt;
    return FileLock(fd);
}

std::optional<FileLock> FileLock::acquireDirectoryOf(const std::string& path) {
    std::string directory = deletingLastPathComponent(path);
    if (directory.empty()) directory = ".";
    const int fd = lockOrClose(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) return std::nullopt;
    return FileLock(fd);
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace ns
