/*
 * Keeps decoded images in memory in a list ordered by use, with a hash index into it, and keeps
 * raw bytes on disk in files named by the key's hex MD5. Under mutex_, cost_ equals the sum of the
 * listed entries' costs, and index_ holds exactly one iterator per list entry; the disk methods
 * take no lock.
 */
#include "platform/sdk/ImageCache.h"

#include <openssl/evp.h>

#include <cstdio>

#include "platform/foundation/FileManager.h"

namespace sdk {

ImageCache::ImageCache(std::string diskDirectory, std::size_t memoryBudgetBytes)
    : directory_(std::move(diskDirectory)), budget_(memoryBudgetBytes) {}

std::size_t ImageCache::costOf(const ui::Image& image) { return image.rgba().size(); }

std::shared_ptr<ui::Image> ImageCache::imageFromMemoryCache(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // splice relinks the node without copying it, so the iterators stored in index_ stay valid.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->image;
}

void ImageCache::storeImage(const std::string& key, std::shared_ptr<ui::Image> image) {
    if (!image) return;
    const std::size_t cost = costOf(*image);
    std::lock_guard lock(mutex_);
    // An existing entry is dropped first so its cost is freed. Storing an image larger than the
    // budget under that key therefore leaves no entry at all.
    if (auto it = index_.find(key); it != index_.end()) removeLocked(it->second);
    if (cost > budget_) return;
    while (cost_ + cost > budget_ && !lru_.empty()) removeLocked(std::prev(lru_.end()));
    lru_.push_front({key, std::move(image), cost});
    index_[key] = lru_.begin();
    cost_ += cost;
}

void ImageCache::removeLocked(std::list<Entry>::iterator it) {
    cost_ -= it->cost;
    // Reads the node's key, so it must run before the node is erased; callers hold mutex_.
    index_.erase(it->key);
    lru_.erase(it);
}

std::size_t ImageCache::memoryCost() const {
    std::lock_guard lock(mutex_);
    return cost_;
}

std::string ImageCache::cacheFileName(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(key.data(), key.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
    std::string name;
    // MD5 gives 16 bytes, so names are 32 lowercase hex characters. A failed digest gives an empty
    // name, which diskPathForKey turns into an empty path.
    for (unsigned int i = 0; i < size; ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", digest[i]);
        name += hex;
    }
    return name;
}

std::string ImageCache::diskPathForKey(const std::string& key) const {
    const std::string name = cacheFileName(key);
    return name.empty() ? std::string() : directory_ + "/" + name;
}

std::optional<std::string> ImageCache::dataFromDisk(const std::string& key) const {
    const std::string path = diskPathForKey(key);
    if (path.empty()) return std::nullopt;
    return ns::FileManager::contentsAtPath(path);
}

bool ImageCache::storeDataToDisk(const std::string& key, const std::string& data) const {
    const std::string path = diskPathForKey(key);
    if (path.empty() || !ns::FileManager::createDirectoryAtPath(directory_, true)) return false;
    return ns::FileManager::writeAtomically(path, data);
}

}  // namespace sdk
