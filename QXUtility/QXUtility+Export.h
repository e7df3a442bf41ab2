#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QXUtility/QXExportRelays.h"
#include "platform/av/AssetExportSession.h"
#include "platform/av/TimeRange.h"
#include "platform/av/library/MediaLibrary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"
#include "platform/ui/Geometry.h"

// Writing media into files: photo-library copies and exports of audiovisual assets. Each export
// returns once it is under way and reports through the caller's four blocks (QXExportRelays.h);
// progress, success and failure always arrive on the main queue.
namespace QXUtility {

inline constexpr const char* kErrorDomain = "QXUtility";
inline constexpr long kErrorCannotWrite = -1041;

// Whether a new file may now be written at the path. Something already there (a symbolic link
// too, even one that points nowhere) stays when override is false (answer false) and is removed
// when it is true (the answer is the removal's; a link goes, not what it points to). A false
// answer fills the error with the removal's own, else the domain's -1041 "Can't write to this path".
bool creatableAtFilePath(const std::optional<std::string>& path, bool override, std::optional<ns::Error>* error = nullptr);

// Copies the bytes of a photo-library asset into the directory, under the asset's file name, on
// a background queue; abort is asked there before each 8192-byte chunk. A file name that is not
// one plain entry of a directory fails the copy before anything is written.
void saveALAsset(const std::optional<ns::URL>& assetURL, const std::string& dir, bool override, ExportAbortBlock abort,
                 ExportProgressBlock progress, ExportSuccessBlock success, ExportFailureBlock failure);

// Exports the asset at the address into the directory, named after its title, in the best file
// type the export can write. The time range is encoded as a size (width = start, height = end,
// in seconds); the zero size is the whole asset. No preset name means passthrough. Returns at
// once: the media is read (once) for its title, tracks and writable types on a global queue, so
// a slow source never holds up the caller. Abort is asked on the main queue every 0.2 s from the
// start, with the directory until the file is named and then with its path; a yes also ends a
// first read of the media that waits for the network. A title that is not one plain entry of a
// directory is passed over for the next one (media-library title, then the address's base name
// and "id"). The file appears at its path only once whole, in the directory checked at the
// start (else the export fails); of two exports with override to one path, the one that
// finishes last leaves its file. An unknown preset fails with the path the file would have had.
void saveAVAsset(const std::optional<ns::URL>& url, const std::string& dir, bool override, ExportAbortBlock abort,
                 ExportProgressBlock progress, ExportSuccessBlock success, ExportFailureBlock failure);
void saveAVAsset(const std::optional<ns::URL>& url, const std::string& dir, const std::optional<std::string>& presetName,
                 ui::Size timeRange, bool override, ExportAbortBlock abort, ExportProgressBlock progress,
                 ExportSuccessBlock success, ExportFailureBlock failure);

// The asset's title from its common metadata, in the user's preferred language when an item
// has one, else the first title; waits for the metadata to load.
std::optional<std::string> parseMediaTitleFromAVMetadataItemByURL(const ns::URL& url);
std::optional<av::MediaItem> getMPMediaItemFromPersistentID(std::int64_t persistentID);
std::optional<std::string> parseMediaTitleFromMPMediaItem(const std::optional<av::MediaItem>& item);

// The preferred video type among the candidates for an asset with video, else the preferred
// audio type for one with sound, else a QuickTime movie.
std::string chooseBestExportFileTypeFromTypes(const std::optional<std::vector<std::string>>& types, const av::Asset& asset);
// Waits for the session's answer.
std::optional<std::vector<std::string>> determineCompatibleFileTypesForAssetExportSession(
    const std::shared_ptr<av::AssetExportSession>& session);
av::TimeRange CGSize2CMTimeRange(ui::Size size, std::int32_t scale);

// Title items in an order of languages: the first language with an item gives its text, else
// the first item's; nothing without items.
std::optional<std::string> titleFromMetadataItems(const std::vector<av::MetadataItem>& items,
                                                  const std::vector<std::string>& preferredLanguages);

}  // namespace QXUtility
