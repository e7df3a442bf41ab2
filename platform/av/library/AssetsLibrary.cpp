/*
 * Maps assets-library addresses to asset directories under the library root, and adds new assets.
 * lookUp accepts the id query value only as a single path component, then builds a representation
 * from the entry's data and filename files. assetForURL runs it on a global queue and reports a
 * root that is not a directory as a failure. writeAssetWithContentsOfFile holds the library lock
 * while it clears old staging directories, writes both files into a fresh one and renames it into
 * place.
 */
#include "platform/av/library/AssetsLibrary.h"

#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdlib.h>
#include <unistd.h>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileLock.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PathComponents.h"

namespace av {

namespace {

constexpr const char* kScheme = "assets-library";

std::shared_ptr<LibraryAsset> lookUp(const ns::URL& url) {
    // An address without this scheme, or without any scheme, names no asset.
    if (url.scheme() != kScheme) return nullptr;
    const auto query = url.queryDictionary();
    const auto id = query.find("id");
    // The id comes from the caller's address: it must stay one entry of the library.
    if (id == query.end() || !ns::isSafePathComponent(id->second)) return nullptr;
    const std::string dir = ns::appendingPathComponent(AssetsLibrary::libraryDirectory(), id->second);
    if (!ns::FileManager::isDirectoryAtPath(dir)) return nullptr;
    const auto filename = ns::FileManager::contentsAtPath(dir + "/filename");
    std::error_code ec;
    const auto size = std::filesystem::file_size(dir + "/data", ec);
    // An entry whose filename or data is missing yields an asset with no representation, which
    // differs from null for no entry at all.
    if (!filename || ec) return std::make_shared<LibraryAsset>(nullptr);
    return std::make_shared<LibraryAsset>(
        std::make_shared<AssetRepresentation>(dir + "/data", *filename, static_cast<std::int64_t>(size)));
}

// Assets are put together beside the library ("PhotoLibrary.staging-XXXXXX"), where a listing
// of the library never sees them, on the same file system for the final rename.
constexpr const char* kStagingInfix = ".staging-";

void removeLeftoverStaging(const std::string& root) {
    // Staging directories are siblings of the root, so the parent is listed: for
    // …/Media/PhotoLibrary this removes …/Media/PhotoLibrary.staging-* entries.
    const std::string parent = ns::deletingLastPathComponent(root);
    const std::string prefix = ns::lastPathComponent(root) + kStagingInfix;
    std::error_code ec;
    std::vector<std::string> leftovers;
    // A parent that cannot be listed leaves nothing to remove; matches are collected first so the
    // directory is not changed while it is being iterated.
    for (const auto& entry : std::filesystem::directory_iterator(parent, ec)) {
        if (entry.path().filename().string().starts_with(prefix)) leftovers.push_back(entry.path().string());
    }
    for (const auto& leftover : leftovers) ns::FileManager::removeItemAtPath(leftover);
}

void syncDirectory(const std::string& dir) {
    // Flushes the directory entry so the rename is on disk; a directory that will not open is
    // skipped.
    if (const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::string newIdentifier() {
    std::random_device random;
    // Two random 32-bit values as eight hex digits each, joined by a dash.
    return ns::stringWithFormat("%08X-%08X", random(), random());
}

}  // namespace

std::string AssetsLibrary::libraryDirectory() { return ns::Home::directory() + "/Media/PhotoLibrary"; }

void AssetsLibrary::assetForURL(const std::optional<ns::URL>& url, ResultBlock resultBlock,
                                FailureBlock failureBlock) const {
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [url, resultBlock, failureBlock] {
        const std::string root = libraryDirectory();
        // A missing root is no failure: lookUp then finds no entry, and the result block gets
        // null.
        if (ns::FileManager::fileExistsAtPath(root) && !ns::FileManager::isDirectoryAtPath(root)) {
            if (failureBlock) failureBlock(ns::Error{kErrorDomain, kDataUnavailableError, "Data unavailable"});
            return;
        }
        // A missing address answers null without touching the disk.
        if (resultBlock) resultBlock(url ? lookUp(*url) : nullptr);
    });
}

std::optional<ns::URL> AssetsLibrary::writeAssetWithContentsOfFile(const std::string& path, const std::string& filename) {
    const auto bytes = ns::FileManager::contentsAtPath(path);
    if (!bytes) return std::nullopt;
    const std::string root = libraryDirectory();
    if (!ns::FileManager::createDirectoryAtPath(root, true, 0700)) return std::nullopt;
    // Writers stage under the library's lock, so a staging directory found while holding it was
    // left by a writer that died half way.
    const auto held = ns::FileLock::acquire(root + ".lock");
    // The lock lasts while held is in scope, covering the cleanup, the staging and the rename.
    if (!held) return std::nullopt;
    removeLeftoverStaging(root);
    std::string staging = root + kStagingInfix + "XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so staging then names the directory actually made.
    if (!::mkdtemp(staging.data())) return std::nullopt;
    const std::string id = newIdentifier();
    // The asset appears whole, by one rename, or not at all.
    const bool written = ns::FileManager::writeAtomically(staging + "/data", *bytes, 0600) &&
                         ns::FileManager::writeAtomically(staging + "/filename", filename, 0600) &&
                         ns::FileManager::moveItemAtPath(staging, root + "/" + id);
    if (!written) {
        // Any failure removes the staging directory with whatever it already holds.
        ns::FileManager::removeItemAtPath(staging);
        return std::nullopt;
    }
    // Synced after the rename so the new entry is on disk before its address is returned.
    syncDirectory(root);
    return ns::URL::URLWithString(std::string(kScheme) + "://asset/asset?id=" + id);
}

}  // namespace av
