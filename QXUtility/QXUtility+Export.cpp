#include "QXUtility/QXUtility+Export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/av/library/AssetsLibrary.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PathComponents.h"

namespace QXUtility {

namespace {

constexpr std::size_t kChunkBytes = 8192;
constexpr double kProgressStep = 0.06;

ns::Error cannotWriteError() { return ns::Error{kErrorDomain, kErrorCannotWrite, "Can't write to this path"}; }
ns::Error posixError(int code) { return ns::Error{"NSPOSIXErrorDomain", code, std::strerror(code)}; }

// Kept for the rest of the process once made, as the copy's callers share one library.
const av::AssetsLibrary& sharedAssetsLibrary() {
    static const av::AssetsLibrary library;
    return library;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A new file at the path: never through a link and never over something that appeared there
// after the destination check.
std::FILE* openNew(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) ::close(fd);
    return file;
}

enum class CopyEnd { Clean, Aborted, ReadFailed, WriteFailed };

// The chunk loop; the last error is the read's or the write's.
CopyEnd copyChunks(av::AssetRepresentation& rep, std::FILE* out, std::uint8_t* buffer, const std::string& dstPath,
                   const QXExportRelays& relays, std::optional<ns::Error>& lastError) {
    const std::int64_t size = rep.size();
    // An empty asset has nothing to read: abort is never asked and no fraction divides by 0.
    if (size <= 0) return CopyEnd::Clean;
    std::int64_t offset = 0;
    float lastRelayed = 0;
    for (;;) {
        if (relays.hasAbort() && relays.shouldAbort(dstPath)) return CopyEnd::Aborted;
        const std::size_t n = rep.getBytes(buffer, offset, kChunkBytes, &lastError);
        if (lastError) return CopyEnd::ReadFailed;
        if (n == 0) return CopyEnd::Clean;
        // A short write (a full disk) must not end in a success for a cut-off file.
        if (std::fwrite(buffer, 1, n, out) != n) {
            lastError = posixError(errno ? errno : EIO);
            return CopyEnd::WriteFailed;
        }
        offset += static_cast<std::int64_t>(n);
        if (!relays.hasProgress()) continue;
        const float fraction = static_cast<float>(offset) / static_cast<float>(size);
        if (static_cast<double>(fraction - lastRelayed) > kProgressStep) {
            relays.relayProgress(rep.filename(), dstPath, fraction);
            lastRelayed = fraction;
        }
    }
}

void assetCopyWorker(const std::shared_ptr<av::LibraryAsset>& asset, const std::string& dir, bool override,
                     const std::shared_ptr<QXExportRelays>& relays) {
    const auto rep = asset ? asset->defaultRepresentation() : nullptr;
    if (!rep) {
        relays->relayFailure(std::nullopt, std::nullopt);
        return;
    }
    // The name comes from the library: it must not lead out of the directory.
    if (!ns::isSafePathComponent(rep->filename())) {
        relays->relayFailure(std::nullopt, cannotWriteError());
        return;
    }
    const std::string dstPath = dir + "/" + rep->filename();
    std::optional<ns::Error> error;
    if (!creatableAtFilePath(dstPath, override, &error)) {
        relays->relayFailure(dstPath, error);
        return;
    }
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kChunkBytes]);
    if (!buffer) {
        relays->relayFailure(dstPath, std::nullopt);
        return;
    }
    FilePtr out(openNew(dstPath));
    if (!out) {
        relays->relayFailure(dstPath, std::nullopt);
        return;
    }
    errno = 0;
    CopyEnd end = copyChunks(*rep, out.get(), buffer.get(), dstPath, *relays, error);
    buffer.reset();
    errno = 0;
    if (std::fclose(out.release()) != 0 && end == CopyEnd::Clean) {
        error = posixError(errno ? errno : EIO);
        end = CopyEnd::WriteFailed;
    }
    switch (end) {
    case CopyEnd::Clean:
        if (relays->hasProgress()) relays->relayProgress(rep->filename(), dstPath, 1.0f);
        relays->relaySuccess(dstPath);
        break;
    case CopyEnd::Aborted:
        relays->relayFailure(dstPath, std::nullopt);
        break;
    case CopyEnd::ReadFailed:
    case CopyEnd::WriteFailed:
        relays->relayFailure(dstPath, error);
        break;
    }
}

}  // namespace

bool creatableAtFilePath(const std::optional<std::string>& path, bool override, std::optional<ns::Error>* error) {
    if (error) *error = std::nullopt;
    std::optional<ns::Error> removalError;
    bool creatable = false;
    if (path) {
        std::error_code ec;
        // A link is something, dangling or not: writing through it would land wherever it points.
        if (!std::filesystem::exists(std::filesystem::symlink_status(*path, ec))) return true;
        if (override) {
            creatable = std::filesystem::remove_all(*path, ec) != static_cast<std::uintmax_t>(-1) && !ec;
            if (ec) removalError = posixError(ec.value());
        }
    }
    if (!creatable && error) *error = removalError ? removalError : cannotWriteError();
    return creatable;
}

void saveALAsset(const std::optional<ns::URL>& assetURL, const std::string& dir, bool override, ExportAbortBlock abort,
                 ExportProgressBlock progress, ExportSuccessBlock success, ExportFailureBlock failure) {
    auto relays = QXExportRelays::make(std::move(abort), std::move(progress), std::move(success), std::move(failure));
    sharedAssetsLibrary().assetForURL(
        assetURL,
        [relays, dir, override](std::shared_ptr<av::LibraryAsset> asset) {
            ns::dispatch::globalAsync(ns::dispatch::Priority::Background,
                                      [relays, dir, override, asset] { assetCopyWorker(asset, dir, override, relays); });
        },
        [relays](const ns::Error& error) { relays->relayFailure(std::nullopt, error); });
}

}  // namespace QXUtility
