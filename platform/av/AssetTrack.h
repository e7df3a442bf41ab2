#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/av/OpenedSource.h"
#include "platform/av/TimeRange.h"
#include "platform/foundation/URL.h"

namespace av {

// The media types of tracks, as the phone's media framework names them.
inline constexpr const char* kMediaTypeVideo = "vide";
inline constexpr const char* kMediaTypeAudio = "soun";

// One stream of an asset: its media type and the stretch of the asset's time it covers.
struct AssetTrack {
    ns::URL sourceURL;
    int trackID = 0;  // the stream's index in its source
    std::string mediaType;
    TimeRange timeRange;
    std::string codecName;  // the coding of its samples, by FFmpeg's name ("h264", "aac")
    // The probe's open source, shared by the asset's tracks, for the first reader that takes it.
    std::shared_ptr<OpenedSource> opened;
};

// One entry of an asset's metadata in the common key space ("title", ...), with the ISO 639-2
// language of the entry when the container names one.
struct MetadataItem {
    std::string key;
    std::string stringValue;
    std::optional<std::string> language;
};

}  // namespace av
