#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace ns {

// An exclusive advisory lock (flock) on a lock file, held while the object lives and released
// when it goes, also when the process dies. Every process and every thread that opens its own
// FileLock on the same path waits for the holder, so a read-modify-write of a shared file
// under it sees every change made before it.
class FileLock {
public:
    // Waits for the lock; nothing when the lock file cannot be opened or created (a missing
    // directory, no permission, no descriptors left), with errno telling why.
    static std::optional<FileLock> acquire(const std::string& lockPath, mode_t mode = 0600);
    // The same lock taken on the directory the path is in, for changes to the directory's
    // entries themselves (putting a bad lock file aside); no file is made.
    static std::optional<FileLock> acquireDirectoryOf(const std::string& path);

    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace ns
