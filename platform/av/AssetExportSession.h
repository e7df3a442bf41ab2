#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/Asset.h"
#include "platform/av/ExportPreset.h"
#include "platform/av/MutableComposition.h"
#include "platform/foundation/Error.h"

namespace av {

enum class AssetExportSessionStatus : long { Unknown = 0, Waiting = 1, Exporting = 2, Completed = 3, Failed = 4, Cancelled = 5 };

// Writes an asset, or a composition, into a file of a chosen type, optionally only a stretch of
// it, as its preset says (ExportPreset.h). Passthrough carries the coded samples over and shows
// exactly the stretch through the movie's edit lists; the other presets decode, cut at the
// requested times and encode. A source that cannot be read, ends early or breaks off fails the
// export; nothing half-written is left behind. The file appears at the output path only once
// it is whole (FFmpegExportOutput.h). The export and the compatible-type query run on a thread
// of the session's own and call their handlers there.
class AssetExportSession : public std::enable_shared_from_this<AssetExportSession> {
public:
    using Handler = std::function<void()>;

    // Nothing for a missing asset or an unknown preset. An asset that cannot be read still gives a
    // session, whose export fails saying why.
    static std::shared_ptr<AssetExportSession> exportSessionWithAsset(std::shared_ptr<Asset> asset, const std::string& presetName);
    static std::shared_ptr<AssetExportSession> exportSessionWithComposition(std::shared_ptr<MutableComposition> composition,
                                                                           const std::string& presetName);
    AssetExportSession(std::shared_ptr<MutableComposition> composition, const ExportPreset& preset,
                       std::shared_ptr<Asset> asset = nullptr)
        : composition_(std::move(composition)), preset_(preset), presetName_(preset.name), asset_(std::move(asset)) {}

    const std::string& presetName() const { return presetName_; }
    const std::optional<ns::URL>& outputURL() const { return outputURL_; }
    void setOutputURL(const ns::URL& url) { outputURL_ = url; }
    const std::optional<std::string>& outputFileType() const { return outputFileType_; }
    void setOutputFileType(const std::string& type) { outputFileType_ = type; }
    // Nothing: the whole asset.
    const std::optional<TimeRange>& timeRange() const { return timeRange_; }
    void setTimeRange(const TimeRange& range) { timeRange_ = range; }
    // Whether the finished file may replace what is at the output path by then (another
    // export's file, say); by default something there fails the export.
    bool replacesExistingFile() const { return replacesExistingFile_; }
    void setReplacesExistingFile(bool replaces) { replacesExistingFile_ = replaces; }

    AssetExportSessionStatus status() const { return status_.load(); }
    // 0 to 1 while exporting; readable from any thread.
    float progress() const { return progress_.load(); }
    std::optional<ns::Error> error() const;

    // The file types this session can write its streams into, in a fixed order.
    void determineCompatibleFileTypesWithCompletionHandler(std::function<void(std::vector<std::string>)> handler);
    // Starts the export; the handler runs once on the session's thread when it has ended
    // (completed, failed or cancelled). A second call while one runs fails that call at once.
    void exportAsynchronouslyWithCompletionHandler(Handler handler);
    // Also interrupts a read that waits for the network.
    void cancelExport();

private:
    // The whole work on the session's thread (AssetExportSession+FFmpeg.cpp).
    bool exportFile(std::optional<ns::Error>& error);
    std::vector<std::string> compatibleFileTypes() const;
    void finish(AssetExportSessionStatus status, std::optional<ns::Error> error);
    // The export's thread: the flag interrupts a source it reads; set at once when cancelled.
    void stopOnCancel(std::shared_ptr<std::atomic<bool>> flag);
    void setProgress(float progress) { progress_.store(progress); }
    bool isCancelled() const { return cancelled_.load(); }

    std::shared_ptr<MutableComposition> composition_;
    const ExportPreset& preset_;
    std::string presetName_;
    std::shared_ptr<Asset> asset_;  // when made from one: its reading error fails the export
    std::optional<ns::URL> outputURL_;
    std::optional<std::string> outputFileType_;
    std::optional<TimeRange> timeRange_;
    bool replacesExistingFile_ = false;

    std::atomic<AssetExportSessionStatus> status_{AssetExportSessionStatus::Unknown};
    std::atomic<float> progress_{0};
    std::atomic<bool> cancelled_{false};
    mutable std::mutex mutex_;  // guards error_ and stopFlags_
    std::optional<ns::Error> error_;
    std::vector<std::shared_ptr<std::atomic<bool>>> stopFlags_;
};

}  // namespace av
