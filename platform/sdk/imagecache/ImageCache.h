#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/Image.h"

namespace sdk {

// The image cache's two stores, both keyed by the image's address, each bounded by a byte
// budget that drops the least recently used first. In memory: decoded images. On disk: the bytes
// as they were downloaded, one file per address, named by the MD5 digest of the address so that
// no part of an address from outside ever reaches a path; a file's modification time is its last
// use, so the order holds across launches and processes. A use is never stamped earlier than the
// newest stamp the cache has seen, so a wall clock stepped back cannot make a new file look like
// the oldest. Temporary files of writes count against the budget; those of writes that were
// killed half way go when the directory is next counted. Both are safe from any thread.
class ImageCache {
public:
    static constexpr std::size_t kDefaultDiskBudget = 128u << 20;
    // Seconds since 1970: the time a disk file's use is stamped with.
    using Now = std::function<double()>;

    ImageCache(std::string diskDirectory, std::size_t memoryBudgetBytes,
               std::size_t diskBudgetBytes = kDefaultDiskBudget, Now now = {});

    // A hit counts as a use: the image moves to the front of the eviction order.
    std::shared_ptr<ui::Image> imageFromMemoryCache(const std::string& key);
    // An image larger than the whole budget is not kept.
    void storeImage(const std::string& key, std::shared_ptr<ui::Image> image);
    std::size_t memoryCost() const;
    std::size_t memoryBudget() const { return budget_; }
    // The bytes an image takes in memory (its RGBA pixels).
    static std::size_t costOf(const ui::Image& image);

    // A hit counts as a use. The first use in a process counts the directory (see below).
    std::optional<std::string> dataFromDisk(const std::string& key) const;
    // Written as one step (temporary file and rename), so a reader never sees half a file; then
    // the least recently used files go until the cache is within its budget. Bytes larger than
    // the whole budget are not kept (false).
    bool storeDataToDisk(const std::string& key, const std::string& data) const;
    bool removeDataFromDisk(const std::string& key) const;
    // The bytes of the cache files and of the temporary files of their writes, counted on disk.
    std::size_t diskCost() const;
    std::size_t diskBudget() const { return diskBudget_; }
    const std::string& diskDirectory() const { return directory_; }
    std::string diskPathForKey(const std::string& key) const;
    static std::string cacheFileName(const std::string& key);

private:
    struct Entry {
        std::string key;
        std::shared_ptr<ui::Image> image;
        std::size_t cost;
    };
    struct DiskFile;
    void removeLocked(std::list<Entry>::iterator it);
    std::vector<DiskFile> diskFiles() const;
    void stampUseLocked(const std::string& path) const;
    void evictFromDiskLocked(const std::string& keep) const;

    const std::string directory_;
    const std::size_t budget_;
    const std::size_t diskBudget_;
    const Now now_;
    mutable std::mutex diskMutex_;               // guards the disk's running total and stamps
    mutable std::optional<std::size_t> diskBytes_;  // unknown until the directory was counted
    mutable double newestStamp_ = 0;             // the latest use stamped or seen on disk
    mutable std::mutex mutex_;  // guards the memory store
    std::list<Entry> lru_;      // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t cost_ = 0;
};

}  // namespace sdk
