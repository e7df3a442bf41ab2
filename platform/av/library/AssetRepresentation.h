#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

namespace av {

// The bytes of one photo-library asset, read in ranges, and the file name the asset came with.
// The file name is whatever the library holds: a caller must not trust it as a path.
class AssetRepresentation {
public:
    AssetRepresentation(std::string dataPath, std::string filename, std::int64_t size)
        : dataPath_(std::move(dataPath)), filename_(std::move(filename)), size_(size) {}
    ~AssetRepresentation();
    AssetRepresentation(const AssetRepresentation&) = delete;
    AssetRepresentation& operator=(const AssetRepresentation&) = delete;

    const std::string& filename() const { return filename_; }
    std::int64_t size() const { return size_; }

    // Copies up to length bytes from the offset; 0 at the end. A failed read answers 0 and
    // fills the error. The data is opened at the first read.
    std::size_t getBytes(std::uint8_t* buffer, std::int64_t offset, std::size_t length, std::optional<ns::Error>* error);

private:
    std::string dataPath_;
    std::string filename_;
    std::int64_t size_;
    std::mutex mutex_;  // guards fd_
    int fd_ = -1;
};

}  // namespace av
