/*
 * Reads an asset's bytes by offset with pread, on a descriptor opened at the first call and kept
 * until destruction. The mutex makes that lazy open happen once across threads.
 */
#include "platform/av/library/AssetRepresentation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace av {

namespace {

ns::Error posixError(int code) { return ns::Error{"NSPOSIXErrorDomain", code, std::strerror(code)}; }

}  // namespace

AssetRepresentation::~AssetRepresentation() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t AssetRepresentation::getBytes(std::uint8_t* buffer, std::int64_t offset, std::size_t length,
                                          std::optional<ns::Error>* error) {
    // Cleared first, so a successful read, including an empty one at the end, leaves no error.
    if (error) *error = std::nullopt;
    if (!buffer || offset < 0) {
        if (error) *error = posixError(EINVAL);
        return 0;
    }
    std::lock_guard lock(mutex_);
    // A failed open leaves fd_ negative, so the next call tries again.
    if (fd_ < 0) fd_ = ::open(dataPath_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = posixError(errno);
        return 0;
    }
    ssize_t n;
    do {
        // pread leaves the descriptor's offset alone, so reads at different offsets do not disturb
        // each other; interrupted reads are retried.
        n = ::pread(fd_, buffer, length, offset);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (error) *error = posixError(errno);
        return 0;
    }
    return static_cast<std::size_t>(n);
}

}  // namespace av
