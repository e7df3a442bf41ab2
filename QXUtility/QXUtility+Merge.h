#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QXUtility/QXExportRelays.h"
#include "QXUtility/QXMergeAssetCell.h"

namespace QXUtility {

// Merges two pieces into one QuickTime movie at the destination path (used as given, whatever
// its extension): each piece becomes one track starting at time zero, and the movie lasts as
// long as the shorter piece. No preset name means the highest quality. Reports like the exports
// of QXUtility+Export.h; returns once the export is under way. A source without a track of its
// piece's type adds nothing to the movie.
void mergeAVAssetWithSrc1(const std::shared_ptr<QXMergeAssetCell>& src1, const std::shared_ptr<QXMergeAssetCell>& src2,
                          const std::string& dst, const std::optional<std::string>& presetName, bool override,
                          ExportAbortBlock abort, ExportProgressBlock progress, ExportSuccessBlock success,
                          ExportFailureBlock failure);

}  // namespace QXUtility
