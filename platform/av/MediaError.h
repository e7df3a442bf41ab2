#pragma once

#include <string>

#include "platform/foundation/Error.h"

namespace av {

inline constexpr const char* kMediaErrorDomain = "AVFoundationErrorDomain";

// Error codes of the media layer, in the media framework's numbering.
enum MediaErrorCode : long {
    kMediaErrorUnknown = -11800,
    kMediaErrorExportFailed = -11820,
    kMediaErrorFileFormatNotRecognized = -11828,
    kMediaErrorNoDataCaptured = -11805,
    kMediaErrorOperationCancelled = -11838,
};

inline ns::Error mediaError(MediaErrorCode code, std::string description) {
    return ns::Error{kMediaErrorDomain, code, std::move(description)};
}

}  // namespace av
