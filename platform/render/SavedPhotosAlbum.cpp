#include "platform/render/SavedPhotosAlbum.h"

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/av/library/AssetsLibrary.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Home.h"
#include "platform/render/ImageContext.h"

namespace render {

namespace {

constexpr const char* kFilename = "image.png";

// A new file of the container's tmp directory holding the bytes; its path, or "" on failure.
std::string writeTemporaryFile(const std::vector<std::uint8_t>& bytes) {
    std::string path = ns::Home::directory() + "/tmp/album-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return "";
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    close(fd);
    if (written == bytes.size()) return path;
    ns::FileManager::removeItemAtPath(path);
    return "";
}

}  // namespace

std::optional<ns::URL> writeImageToSavedPhotosAlbum(const ui::Image& image) {
    const auto png = pngDataOfImage(image);
    if (!png) return std::nullopt;
    // The library takes its assets from files; the encoded picture passes through one.
    const std::string temporary = writeTemporaryFile(*png);
    if (temporary.empty()) return std::nullopt;
    auto url = av::AssetsLibrary::writeAssetWithContentsOfFile(temporary, kFilename);
    ns::FileManager::removeItemAtPath(temporary);
    return url;
}

}  // namespace render
