#pragma once

#include <memory>
#include <optional>
#include <string>

#include "QXUtility/QXExportRelays.h"
#include "QXUtility/QXMergeAssetCell.h"

namespace QXUtility {

// Merges two pieces into one QuickTime movie at the destination path (used as given, whatever
// its extension): each piece becomes one track starting at time zero (a picture track that
// starts after its source's sound keeps that offset, as an export does), and the movie lasts as
// long as the shorter piece. A range that runs past its source's end gives a piece only as long
// as the source: 0-20 s of a 12 s video with 0-20 s of a 7 s sound is a movie of 7 s. No preset
// name means the highest quality. Reports like the exports of QXUtility+Export.h, abort asked
// with the destination from the start. Returns at once: the sources are read on a global queue.
// A piece that cannot be placed (its source cannot be read, has no track of its type, or has
// nothing in its range) and an unknown preset fail the merge with the reason, before the
// destination is touched.
void mergeAVAssetWithSrc1(const std::shared_ptr<QXMergeAssetCell>& src1, const std::shared_ptr<QXMergeAssetCell>& src2,
                          const std::string& dst, const std::optional<std::string>& presetName, bool override,
                          ExportAbortBlock abort, ExportProgressBlock progress, ExportSuccessBlock success,
                          ExportFailureBlock failure);

}  // namespace QXUtility
