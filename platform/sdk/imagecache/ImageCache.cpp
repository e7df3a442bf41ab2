/*
 * Implements the two stores. The memory store is a list ordered most recently used first, plus a
 * map from key to list position. A hit or a store moves or inserts at the front in constant time,
 * eviction drops from the back, and cost_ tracks the sum. The disk store names each file by the
 * hex MD5 of its key and stamps every use into the file's modification time. Its running byte
 * total stays unknown until evictFromDiskLocked first counts the directory. After that, stores and
 * removals adjust the total, and a store that goes past the budget counts the directory again and
 * evicts the oldest files.
 */
#include "platform/sdk/imagecache/ImageCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Date.h"
#include "platform/foundation/FileManager.h"

namespace sdk {

namespace {

// Sixteen MD5 bytes, each written as two hex digits.
constexpr std::size_t kCacheFileNameLength = 32;

// A use stamped while the wall clock stands behind the newest stamp comes this much after it.
constexpr double kStampStep = 1e-6;

// Only the files the cache names itself, and the temporary files of their writes, are counted,
// and only those it names itself are evicted: nothing else someone put there.
bool isCacheFileName(std::string_view name) {
    // Only lowercase hex is accepted, matching the %02x output of cacheFileName.
    return name.size() == kCacheFileNameLength &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// A temporary file counts only when the name it is being written for is itself a cache file name.
bool isTemporaryCacheFileName(std::string_view name) {
    const auto target = ns::FileManager::temporaryFileTarget(name);
    return target && isCacheFileName(*target);
}

std::optional<struct stat> statOf(const std::string& path) {
    struct stat st {};
    // lstat does not follow a symbolic link, and anything but a regular file is treated as absent.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st;
}

}  // namespace

struct ImageCache::DiskFile {
    std::string path;
    std::size_t size;
    double lastUse;
    bool temporary;  // a write's temporary file
};

ImageCache::ImageCache(std::string diskDirectory, std::size_t memoryBudgetBytes, std::size_t diskBudgetBytes, Now now)
    : directory_(std::move(diskDirectory)),
      budget_(memoryBudgetBytes),
      diskBudget_(diskBudgetBytes),
      now_(now ? std::move(now) : Now([] { return ns::Date::now().timeIntervalSince1970(); })) {}

std::size_t ImageCache::costOf(const ui::Image& image) { return image.rgba().size(); }

std::shared_ptr<ui::Image> ImageCache::imageFromMemoryCache(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    // splice moves the node to the front without invalidating the iterator held in index_.
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->image;
}

void ImageCache::storeImage(const std::string& key, std::shared_ptr<ui::Image> image) {
    if (!image) return;
    const std::size_t cost = costOf(*image);
    std::lock_guard lock(mutex_);
    // The old entry goes first, even when the new image then turns out too large to keep, so the
    // key never keeps a stale image.
    if (auto it = index_.find(key); it != index_.end()) removeLocked(it->second);
    if (cost > budget_) return;
    while (cost_ + cost > budget_ && !lru_.empty()) removeLocked(std::prev(lru_.end()));
    lru_.push_front({key, std::move(image), cost});
    index_[key] = lru_.begin();
    cost_ += cost;
}

void ImageCache::removeLocked(std::list<Entry>::iterator it) {
    // The map entry is erased before the list node, because it->key lives in that node.
    cost_ -= it->cost;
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
    // When digesting fails, the name is empty. diskPathForKey turns that into an empty path, which
    // every disk operation rejects.
    if (EVP_Digest(key.data(), key.size(), digest, &size, EVP_md5(), nullptr) != 1) return {};
    std::string name;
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

void ImageCache::stampUseLocked(const std::string& path) const {
    double seconds = now_();
    // The negated comparison also catches a NaN clock. For example, with the newest stamp at
    // 1000.5 and the clock reading 999, the stamp becomes 1000.500001.
    if (!(seconds > newestStamp_)) seconds = newestStamp_ + kStampStep;
    newestStamp_ = seconds;
    const double whole = std::floor(seconds);
    // Splits the stamp into whole seconds and nanoseconds: 1000.25 gives 1000 s and 250000000 ns.
    // Access and modification times both get it, and a symbolic link is stamped itself, not its
    // target.
    const struct timespec stamp {static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
    const struct timespec times[2] = {stamp, stamp};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::optional<std::string> ImageCache::dataFromDisk(const std::string& key) const {
    const std::string path = diskPathForKey(key);
    if (path.empty()) return std::nullopt;
    auto data = ns::FileManager::contentsAtPath(path);
    if (!data) return data;
    std::lock_guard lock(diskMutex_);
    // Holds diskMutex_, so the first count and the stamp happen together.
    if (!diskBytes_) evictFromDiskLocked(path);  // learns the stamps earlier launches left
    stampUseLocked(path);
    return data;
}

bool ImageCache::storeDataToDisk(const std::string& key, const std::string& data) const {
    const std::string path = diskPathForKey(key);
    if (path.empty() || data.size() > diskBudget_) return false;
    if (!ns::FileManager::createDirectoryAtPath(directory_, true)) return false;
    std::lock_guard lock(diskMutex_);
    if (!diskBytes_) evictFromDiskLocked(path);  // counts what earlier launches left
    // The size before the overwrite is read so the total changes only by the difference.
    const auto old = statOf(path);
    if (!ns::FileManager::writeAtomically(path, data)) return false;
    stampUseLocked(path);
    *diskBytes_ = *diskBytes_ - std::min<std::size_t>(*diskBytes_, old ? static_cast<std::size_t>(old->st_size) : 0) +
                  data.size();
    // The file just written is passed as keep, so the eviction cannot delete it.
    if (*diskBytes_ > diskBudget_) evictFromDiskLocked(path);
    return true;
}

bool ImageCache::removeDataFromDisk(const std::string& key) const {
    const std::string path = diskPathForKey(key);
    if (path.empty()) return false;
    std::lock_guard lock(diskMutex_);
    const auto old = statOf(path);
    if (!old || ::unlink(path.c_str()) != 0) return false;
    // An uncounted total stays unknown. A counted one is lowered, clamped at zero.
    if (diskBytes_) *diskBytes_ -= std::min<std::size_t>(*diskBytes_, static_cast<std::size_t>(old->st_size));
    return true;
}

std::vector<ImageCache::DiskFile> ImageCache::diskFiles() const {
    std::vector<DiskFile> files;
    // The closedir deleter closes the listing on every return.
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory_.c_str()), ::closedir);
    if (!listing) return files;
    while (dirent* e = ::readdir(listing.get())) {
        const std::string name = e->d_name;
        const bool temporary = isTemporaryCacheFileName(name);
        if (!temporary && !isCacheFileName(name)) continue;
        const std::string path = directory_ + "/" + name;
        if (const auto st = statOf(path))
            files.push_back({path, static_cast<std::size_t>(st->st_size),
                             static_cast<double>(st->st_mtim.tv_sec) + st->st_mtim.tv_nsec / 1e9, temporary});
    }
    return files;
}

std::size_t ImageCache::diskCost() const {
    std::size_t total = 0;
    for (const auto& file : diskFiles()) total += file.size;
    return total;
}

// Counts the directory afresh (another process may share it): temporary files of killed writes
// go, those of writes under way count; then the least recently used files go, never `keep` (the
// file just used), until the rest fits the budget.
void ImageCache::evictFromDiskLocked(const std::string& keep) const {
    auto files = diskFiles();
    // Temporary files that removeAbandonedTemporaryFile deletes drop out of the list. The rest
    // stay and count.
    std::erase_if(files, [](const DiskFile& file) {
        return file.temporary && ns::FileManager::removeAbandonedTemporaryFile(file.path);
    });
    std::size_t total = 0;
    for (const auto& file : files) {
        total += file.size;
        // Raises newestStamp_ to the newest cache file on disk, so new stamps follow those that
        // earlier launches or other processes left.
        if (!file.temporary) newestStamp_ = std::max(newestStamp_, file.lastUse);
    }
    std::sort(files.begin(), files.end(), [](const DiskFile& a, const DiskFile& b) {
        // Sorts oldest first, with ties broken by path so the order is fixed.
        return a.lastUse != b.lastUse ? a.lastUse < b.lastUse : a.path < b.path;
    });
    for (const auto& file : files) {
        if (total <= diskBudget_) break;
        // Temporary files and keep are counted but never deleted, so the total can stay above the
        // budget when they alone exceed it.
        if (file.temporary || file.path == keep) continue;
        // A file that fails to unlink keeps its size in the total.
        if (::unlink(file.path.c_str()) == 0) total -= file.size;
    }
    // The counted total becomes the running total that later stores and removals adjust.
    diskBytes_ = total;
}

}  // namespace sdk
