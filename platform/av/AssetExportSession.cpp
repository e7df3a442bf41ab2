/*
 * Creates export sessions and runs an export on a detached thread. A session made from an asset
 * wraps each of the asset's tracks into a composition at the time it holds in the asset.
 * exportAsynchronouslyWithCompletionHandler moves the status from Unknown to Exporting only once,
 * runs exportFile, and lets finish() record the error and final status before the handler runs.
 * cancelExport sets the cancelled flag and trips every stop flag registered through stopOnCancel.
 */
#include "platform/av/AssetExportSession.h"

#include <thread>

#include "platform/av/MediaError.h"

namespace av {

std::shared_ptr<AssetExportSession> AssetExportSession::exportSessionWithAsset(std::shared_ptr<Asset> asset,
                                                                               const std::string& presetName) {
    const ExportPreset* preset = exportPresetNamed(presetName);
    // An unknown preset name or a null asset gives no session.
    if (!asset || !preset) return nullptr;
    // An asset exports as the composition of all its tracks, each where it lies in the asset.
    auto composition = MutableComposition::composition();
    for (const auto& track : asset->tracks()) {
        // Each track keeps its position: a track that starts at 1 s in the asset is inserted at 1
        // s in the composition.
        composition->addMutableTrackWithMediaType(track.mediaType, 0)->insertTimeRange(track.timeRange, track,
                                                                                       track.timeRange.start, nullptr);
    }
    return std::make_shared<AssetExportSession>(std::move(composition), *preset, std::move(asset));
}

std::shared_ptr<AssetExportSession> AssetExportSession::exportSessionWithComposition(
    std::shared_ptr<MutableComposition> composition, const std::string& presetName) {
    const ExportPreset* preset = exportPresetNamed(presetName);
    if (!composition || !preset) return nullptr;
    return std::make_shared<AssetExportSession>(std::move(composition), *preset);
}

std::optional<ns::Error> AssetExportSession::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void AssetExportSession::cancelExport() {
    cancelled_.store(true);
    std::lock_guard lock(mutex_);
    // The flags are set under the lock that stopOnCancel registers under, so a reader added during
    // a cancel is stopped by one side or the other.
    for (const auto& flag : stopFlags_) flag->store(true);
}

void AssetExportSession::stopOnCancel(std::shared_ptr<std::atomic<bool>> flag) {
    if (!flag) return;
    std::lock_guard lock(mutex_);
    stopFlags_.push_back(flag);
    // A cancel that came first still reaches the new reader.
    if (cancelled_.load()) flag->store(true);
}

void AssetExportSession::determineCompatibleFileTypesWithCompletionHandler(
    std::function<void(std::vector<std::string>)> handler) {
    if (!handler) return;
    // Runs on its own thread, which holds the session; the handler is called on that thread.
    std::thread([self = shared_from_this(), handler = std::move(handler)] { handler(self->compatibleFileTypes()); }).detach();
}

void AssetExportSession::exportAsynchronouslyWithCompletionHandler(Handler handler) {
    AssetExportSessionStatus expected = AssetExportSessionStatus::Unknown;
    // Only the first call, made from Unknown, starts an export. Any later call just runs its
    // handler on a new thread and leaves the status alone.
    if (!status_.compare_exchange_strong(expected, AssetExportSessionStatus::Exporting)) {
        std::thread([handler = std::move(handler)] {
            if (handler) handler();
        }).detach();
        return;
    }
    // The thread holds the session, so it lives until its handler has run.
    std::thread([self = shared_from_this(), handler = std::move(handler)] {
        std::optional<ns::Error> error;
        const bool done = self->exportFile(error);
        // A cancel seen after exportFile returns wins over its result.
        if (self->cancelled_.load()) {
            self->finish(AssetExportSessionStatus::Cancelled, mediaError(kMediaErrorOperationCancelled, "Operation Stopped"));
        } else if (done) {
            self->progress_.store(1.0f);
            self->finish(AssetExportSessionStatus::Completed, std::nullopt);
        } else {
            self->finish(AssetExportSessionStatus::Failed,
                         error ? error : mediaError(kMediaErrorExportFailed, "Operation Stopped"));
        }
        if (handler) handler();
    }).detach();
}

void AssetExportSession::finish(AssetExportSessionStatus status, std::optional<ns::Error> error) {
    {
        std::lock_guard lock(mutex_);
        // The error is stored before the status, so anyone who sees a final status finds its error
        // already there.
        error_ = std::move(error);
        // The readers are gone with the export.
        stopFlags_.clear();
    }
    // The status is published last, once the error is in place.
    status_.store(status);
}

}  // namespace av
