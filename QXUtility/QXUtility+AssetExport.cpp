#include <future>

#include "QXUtility/QXExportMonitor.h"
#include "QXUtility/QXUtility+Export.h"
#include "platform/av/FileType.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/PathComponents.h"
#include "platform/foundation/StringValue.h"

namespace QXUtility {

namespace {

const std::vector<std::string>& videoFileTypes() {
    static const std::vector<std::string> types{av::kFileTypeQuickTimeMovie, av::kFileTypeMPEG4, av::kFileTypeAppleM4V,
                                                av::kFileType3GPP, av::kFileType3GPP2};
    return types;
}

const std::vector<std::string>& audioFileTypes() {
    static const std::vector<std::string> types{
        av::kFileTypeAppleM4A, av::kFileTypeMPEGLayer3, av::kFileTypeCoreAudioFormat, av::kFileTypeWAVE, av::kFileTypeAIFF,
        av::kFileTypeAIFC,     av::kFileTypeAMR,        av::kFileTypeSunAU,           av::kFileTypeAC3};
    return types;
}

// The preference order decides, not the order of the candidates.
std::optional<std::string> firstPreferred(const std::vector<std::string>& preferred,
                                          const std::vector<std::string>& candidates) {
    for (const auto& type : preferred) {
        for (const auto& candidate : candidates) {
            if (type == candidate) return candidate;
        }
    }
    return std::nullopt;
}

// "item.mp3" gives "item"; a leading point starts a name, not an extension.
std::string deletingPathExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::optional<std::string> safeName(std::optional<std::string> title) {
    return title && ns::isSafePathComponent(*title) ? title : std::nullopt;
}

// The file is named after the title, which comes from the media or the address: a title that
// would leave the destination directory is passed over. The asset's own metadata serves, so the
// media is read once.
std::optional<std::string> exportTitle(const ns::URL& url, const av::Asset& asset) {
    if (auto title = safeName(titleFromMetadataItems(asset.commonMetadata(), ns::Locale::preferredLanguages()))) return title;
    const auto query = url.queryDictionary();
    const auto id = query.find("id");
    if (id != query.end()) {
        const auto item = getMPMediaItemFromPersistentID(ns::longLongValue(id->second));
        if (auto title = safeName(parseMediaTitleFromMPMediaItem(item))) return title;
    }
    const std::string base = deletingPathExtension(url.lastPathComponent());
    if (id == query.end() || id->second.empty()) return safeName(base);
    return safeName(base + "-" + id->second);
}

// Everything up to the start of the export, on a global queue: it waits for the media. The
// monitor asks abort meanwhile; a yes stops the asset's reads, and nothing is touched after it.
void prepareExport(const std::shared_ptr<av::URLAsset>& asset, const std::string& dir,
                   const std::optional<std::string>& presetName, ui::Size timeRange, bool override,
                   const std::shared_ptr<QXExportMonitor>& monitor) {
    const ns::URL& url = asset->URL();
    const std::string preset = presetName.value_or(av::kAssetExportPresetPassthrough);
    const auto session = av::AssetExportSession::exportSessionWithAsset(asset, preset);
    const auto title = exportTitle(url, *asset);
    if (monitor->aborted()) return monitor->fail(std::nullopt, exportAbortedError());
    if (!title) return monitor->fail(std::nullopt, std::nullopt);
    if (!session) {
        // The file it would have been, in the type preferred for the media when nothing else is known.
        const std::string type = chooseBestExportFileTypeFromTypes(std::nullopt, *asset);
        const std::string dstPath = dir + "/" + *title + "." + av::preferredFilenameExtension(type).value_or("mov");
        return monitor->fail(dstPath, unknownPresetError(preset));
    }
    const std::string type = chooseBestExportFileTypeFromTypes(determineCompatibleFileTypesForAssetExportSession(session), *asset);
    const std::string fileName = *title + "." + av::preferredFilenameExtension(type).value_or("mov");
    const std::string dstPath = dir + "/" + fileName;
    std::optional<ns::Error> error;
    if (monitor->aborted()) return monitor->fail(dstPath, exportAbortedError());
    if (!creatableAtFilePath(dstPath, override, &error)) return monitor->fail(dstPath, error);
    session->setOutputURL(ns::URL::fileURLWithPath(dstPath));
    session->setOutputFileType(type);
    // What the check removed may be back by the end, another export's file say: with override
    // the finished file replaces it, else the export fails.
    session->setReplacesExistingFile(override);
    if (timeRange.width != 0 || timeRange.height != 0) {
        session->setTimeRange(CGSize2CMTimeRange(timeRange, asset->duration().timescale()));
    }
    monitor->exportWithSession(session, fileName, dstPath);
}

}  // namespace

std::optional<std::string> titleFromMetadataItems(const std::vector<av::MetadataItem>& items,
                                                  const std::vector<std::string>& preferredLanguages) {
    std::vector<const av::MetadataItem*> titles;
    for (const auto& item : items) {
        if (item.key == "title") titles.push_back(&item);
    }
    if (titles.empty()) return std::nullopt;
    for (const auto& identifier : preferredLanguages) {
        const std::string wanted = ns::Locale::canonicalLanguage(identifier);
        if (wanted.empty()) continue;
        for (const auto* item : titles) {
            if (item->language && ns::Locale::canonicalLanguage(*item->language) == wanted) return item->stringValue;
        }
    }
    return titles.front()->stringValue;
}

std::optional<std::string> parseMediaTitleFromAVMetadataItemByURL(const ns::URL& url) {
    // The asset loads its metadata on first use, blocking here until it is read.
    const auto asset = av::URLAsset::URLAssetWithURL(url);
    return titleFromMetadataItems(asset->commonMetadata(), ns::Locale::preferredLanguages());
}

std::optional<av::MediaItem> getMPMediaItemFromPersistentID(std::int64_t persistentID) {
    auto items = av::MediaLibrary::itemsWithPersistentID(static_cast<std::uint64_t>(persistentID));
    if (items.empty()) return std::nullopt;
    return items.front();
}

std::optional<std::string> parseMediaTitleFromMPMediaItem(const std::optional<av::MediaItem>& item) {
    return item ? item->title : std::nullopt;
}

std::string chooseBestExportFileTypeFromTypes(const std::optional<std::vector<std::string>>& types, const av::Asset& asset) {
    const std::vector<std::string> candidates = types.value_or(std::vector<std::string>{});
    if (!asset.tracksWithMediaType(av::kMediaTypeVideo).empty()) {
        if (auto type = firstPreferred(videoFileTypes(), candidates)) return *type;
    }
    if (!asset.tracksWithMediaType(av::kMediaTypeAudio).empty()) {
        if (auto type = firstPreferred(audioFileTypes(), candidates)) return *type;
    }
    return av::kFileTypeQuickTimeMovie;
}

std::optional<std::vector<std::string>> determineCompatibleFileTypesForAssetExportSession(
    const std::shared_ptr<av::AssetExportSession>& session) {
    if (!session) return std::nullopt;
    // The session answers on a thread of its own; this waits for it without a limit.
    auto answer = std::make_shared<std::promise<std::vector<std::string>>>();
    auto future = answer->get_future();
    session->determineCompatibleFileTypesWithCompletionHandler(
        [answer](std::vector<std::string> types) { answer->set_value(std::move(types)); });
    return future.get();
}

av::TimeRange CGSize2CMTimeRange(ui::Size size, std::int32_t scale) {
    return av::TimeRange::make(av::Time::makeWithSeconds(size.width, scale),
                               av::Time::makeWithSeconds(size.height - size.width, scale));
}

void saveAVAsset(const std::optional<ns::URL>& url, const std::string& dir, bool override, ExportAbortBlock abort,
                 ExportProgressBlock progress, ExportSuccessBlock success, ExportFailureBlock failure) {
    saveAVAsset(url, dir, std::nullopt, ui::Size{}, override, std::move(abort), std::move(progress), std::move(success),
                std::move(failure));
}

void saveAVAsset(const std::optional<ns::URL>& url, const std::string& dir, const std::optional<std::string>& presetName,
                 ui::Size timeRange, bool override, ExportAbortBlock abort, ExportProgressBlock progress,
                 ExportSuccessBlock success, ExportFailureBlock failure) {
    auto relays = QXExportRelays::make(std::move(abort), std::move(progress), std::move(success), std::move(failure));
    if (!url) {
        relays->relayFailure(std::nullopt, std::nullopt);
        return;
    }
    const auto asset = av::URLAsset::URLAssetWithURL(*url);
    // Until the file is named, abort is asked with the directory.
    const auto monitor = QXExportMonitor::watch(relays, dir, [asset] { asset->cancelLoading(); });
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [asset, dir, presetName, timeRange, override, monitor] {
        prepareExport(asset, dir, presetName, timeRange, override, monitor);
    });
}

}  // namespace QXUtility
