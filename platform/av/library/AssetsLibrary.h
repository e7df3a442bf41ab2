#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/av/library/AssetRepresentation.h"
#include "platform/foundation/URL.h"

namespace av {

// One photo-library asset.
class LibraryAsset {
public:
    explicit LibraryAsset(std::shared_ptr<AssetRepresentation> representation)
        : representation_(std::move(representation)) {}
    // Nothing when the asset's data is missing.
    std::shared_ptr<AssetRepresentation> defaultRepresentation() const { return representation_; }

private:
    std::shared_ptr<AssetRepresentation> representation_;
};

// The photo library: a directory in the home container, one sub-directory per asset named by
// its id, holding the bytes in "data" and the asset's file name in "filename". An asset's address
// is "assets-library://asset/asset?id=<id>".
class AssetsLibrary {
public:
    using ResultBlock = std::function<void(std::shared_ptr<LibraryAsset> asset)>;
    using FailureBlock = std::function<void(const ns::Error& error)>;

    static constexpr const char* kErrorDomain = "ALAssetsLibraryErrorDomain";
    static constexpr long kDataUnavailableError = -3310;

    // Read anew on every call, so the library follows the home container.
    static std::string libraryDirectory();

    // Answers on a global queue: the asset at the address, or nothing for an address that names
    // none; the failure block when the library cannot be read.
    void assetForURL(const std::optional<ns::URL>& url, ResultBlock resultBlock, FailureBlock failureBlock) const;

    // Adds an asset holding a copy of the file's bytes under the given file name; its address,
    // or nothing when the copy fails. The asset appears in the library whole or not at all, also
    // when the process dies half way; what such a death left is removed by the next addition.
    static std::optional<ns::URL> writeAssetWithContentsOfFile(const std::string& path, const std::string& filename);
};

}  // namespace av
