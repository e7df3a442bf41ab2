#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/ui/Image.h"

namespace sdk {

// The image cache's two stores, both keyed by the image's address. In memory: decoded images,
// bounded by a byte budget, the least recently used going first. On disk: the bytes as they were
// downloaded, one file per address, named by the MD5 digest of the address so that no part of an
// address from outside ever reaches a path. Both are safe from any thread.
class ImageCache {
public:
    ImageCache(std::string diskDirectory, std::size_t memoryBudgetBytes);

    // A hit counts as a use: the image moves to the front of the eviction order.
    std::shared_ptr<ui::Image> imageFromMemoryCache(const std::string& key);
    // An image larger than the whole budget is not kept.
    void storeImage(const std::string& key, std::shared_ptr<ui::Image> image);
    std::size_t memoryCost() const;
    std::size_t memoryBudget() const { return budget_; }
    // The bytes an image takes in memory (its RGBA pixels).
    static std::size_t costOf(const ui::Image& image);

    std::optional<std::string> dataFromDisk(const std::string& key) const;
    // Written as one step (temporary file and rename), so a reader never sees half a file.
    bool storeDataToDisk(const std::string& key, const std::string& data) const;
    const std::string& diskDirectory() const { return directory_; }
    std::string diskPathForKey(const std::string& key) const;
    static std::string cacheFileName(const std::string& key);

private:
    struct Entry {
        std::string key;
        std::shared_ptr<ui::Image> image;
        std::size_t cost;
    };
    void removeLocked(std::list<Entry>::iterator it);

    const std::string directory_;
    const std::size_t budget_;
    mutable std::mutex mutex_;  // guards the memory store
    std::list<Entry> lru_;      // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::size_t cost_ = 0;
};

}  // namespace sdk
