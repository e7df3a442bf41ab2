/*
 * Keeps library assets as directories under the home's photo library, one per identifier, each
 * holding the bytes in "data" and the name in "filename". Writing copies a file in and returns an
 * assets-library URL whose id names the directory. Looking up turns such a URL back into a
 * LibraryAsset on a background queue.
 */
#include "platform/av/AssetsLibrary.h"

#include <filesystem>
#include <random>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PathComponents.h"

namespace av {

namespace {

constexpr const char* kScheme = "assets-library";

// Gives null for another scheme, a missing id, an id that is not one safe path component, or no
// such directory. Gives a LibraryAsset without a representation when the name or the data's size
// cannot be read.
std::shared_ptr<LibraryAsset> lookUp(const ns::URL& url) {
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
    if (!filename || ec) return std::make_shared<LibraryAsset>(nullptr);
    return std::make_shared<LibraryAsset>(
        std::make_shared<AssetRepresentation>(dir + "/data", *filename, static_cast<std::int64_t>(size)));
}

// Two random 32-bit values, each written as eight hex digits and joined by a dash.
std::string newIdentifier() {
    std::random_device random;
    return ns::stringWithFormat("%08X-%08X", random(), random());
}

}  // namespace

std::string AssetsLibrary::libraryDirectory() { return ns::Home::directory() + "/Media/PhotoLibrary"; }

void AssetsLibrary::assetForURL(const std::optional<ns::URL>& url, ResultBlock resultBlock,
                                FailureBlock failureBlock) const {
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [url, resultBlock, failureBlock] {
        const std::string root = libraryDirectory();
        // A library that does not exist yet is not an error: the lookup then finds no directory
        // and gives null.
        if (ns::FileManager::fileExistsAtPath(root) && !ns::FileManager::isDirectoryAtPath(root)) {
            if (failureBlock) failureBlock(ns::Error{kErrorDomain, kDataUnavailableError, "Data unavailable"});
            return;
        }
        if (resultBlock) resultBlock(url ? lookUp(*url) : nullptr);
    });
}

std::optional<ns::URL> AssetsLibrary::writeAssetWithContentsOfFile(const std::string& path, const std::string& filename) {
    const auto bytes = ns::FileManager::contentsAtPath(path);
    if (!bytes) return std::nullopt;
    const std::string id = newIdentifier();
    const std::string dir = libraryDirectory() + "/" + id;
    // The directory and files are readable by the owner alone; if any step fails, the result is
    // nothing.
    if (!ns::FileManager::createDirectoryAtPath(dir, true, 0700) ||
        !ns::FileManager::writeAtomically(dir + "/data", *bytes, 0600) ||
        !ns::FileManager::writeAtomically(dir + "/filename", filename, 0600)) {
        return std::nullopt;
    }
    return ns::URL::URLWithString(std::string(kScheme) + "://asset/asset?id=" + id);
}

}  // namespace av
