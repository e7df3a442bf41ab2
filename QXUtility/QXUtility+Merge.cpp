#include "QXUtility/QXUtility+Merge.h"

#include "QXUtility/QXExportMonitor.h"
#include "QXUtility/QXUtility+Export.h"
#include "platform/av/FileType.h"
#include "platform/av/MediaError.h"
#include "platform/av/MutableComposition.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PathComponents.h"

namespace QXUtility {

namespace {

// The piece's range of the first source track of its type, placed at time zero. A piece that
// cannot be placed (a source that cannot be read, has no track of the type, or does not cover the
// range) fails the merge: a movie without it would be a broken result passed off as a success.
std::optional<ns::Error> insertPiece(av::MutableCompositionTrack& track, const QXMergeAssetCell& cell, const av::Asset& asset) {
    if (const auto unreadable = asset.loadError()) {
        return av::mediaError(av::kMediaErrorExportFailed,
                              "The source could not be read: " + unreadable->localizedDescription.value_or("unknown error") + ".");
    }
    const auto sources = asset.tracksWithMediaType(cell.type());
    if (sources.empty()) return av::mediaError(av::kMediaErrorExportFailed, "The source has no track of the piece's media type.");
    std::optional<ns::Error> error;
    if (!track.insertTimeRange(CGSize2CMTimeRange(cell.range(), asset.duration().timescale()), sources.front(),
                               av::Time::zero(), &error)) {
        return error;
    }
    return std::nullopt;
}

// Everything up to the start of the export, on a global queue: reading the sources waits for them.
void composeAndExport(const std::shared_ptr<QXMergeAssetCell>& src1, const std::shared_ptr<QXMergeAssetCell>& src2,
                      const std::string& dst, const std::optional<std::string>& presetName, bool override,
                      const std::shared_ptr<QXExportRelays>& relays) {
    auto composition = av::MutableComposition::composition();
    const auto asset1 = av::URLAsset::URLAssetWithURL(src1->url());
    const auto asset2 = av::URLAsset::URLAssetWithURL(src2->url());
    auto track1 = composition->addMutableTrackWithMediaType(src1->type(), 0);
    auto track2 = composition->addMutableTrackWithMediaType(src2->type(), 0);
    auto error = insertPiece(*track1, *src1, *asset1);
    if (!error) error = insertPiece(*track2, *src2, *asset2);
    if (error) {
        relays->relayFailure(dst, error);
        return;
    }
    if (!creatableAtFilePath(dst, override, &error)) {
        relays->relayFailure(dst, error);
        return;
    }
    // Equal lengths take the second piece.
    const bool firstIsShorter = src1->length() < src2->length();
    const QXMergeAssetCell& shorter = firstIsShorter ? *src1 : *src2;
    const av::Asset& shorterAsset = firstIsShorter ? *asset1 : *asset2;

    const auto session = av::AssetExportSession::exportSessionWithComposition(
        composition, presetName.value_or(av::kAssetExportPresetHighestQuality));
    if (!session) {
        relays->relayFailure(dst, std::nullopt);
        return;
    }
    session->setOutputURL(ns::URL::fileURLWithPath(dst));
    session->setOutputFileType(av::kFileTypeQuickTimeMovie);
    session->setTimeRange(CGSize2CMTimeRange(ui::Size{0, shorter.length()}, shorterAsset.duration().timescale()));
    QXExportMonitor::exportWithSession(session, relays, ns::lastPathComponent(dst), dst);
}

}  // namespace

void mergeAVAssetWithSrc1(const std::shared_ptr<QXMergeAssetCell>& src1, const std::shared_ptr<QXMergeAssetCell>& src2,
                          const std::string& dst, const std::optional<std::string>& presetName, bool override,
                          ExportAbortBlock abort, ExportProgressBlock progress, ExportSuccessBlock success,
                          ExportFailureBlock failure) {
    auto relays = QXExportRelays::make(std::move(abort), std::move(progress), std::move(success), std::move(failure));
    if (!src1 || !src2) {
        relays->relayFailure(dst, std::nullopt);
        return;
    }
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [src1, src2, dst, presetName, override, relays] {
        composeAndExport(src1, src2, dst, presetName, override, relays);
    });
}

}  // namespace QXUtility
