#include "QXUtility/QXUtility+Merge.h"

#include "QXUtility/QXExportMonitor.h"
#include "QXUtility/QXUtility+Export.h"
#include "platform/av/FileType.h"
#include "platform/av/MutableComposition.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/PathComponents.h"

namespace QXUtility {

namespace {

// The piece's range of the first source track of its type, placed at time zero. A failed
// insertion is not reported: the export goes on with what the composition holds.
void insertPiece(av::MutableCompositionTrack& track, const QXMergeAssetCell& cell, const av::Asset& asset) {
    const auto sources = asset.tracksWithMediaType(cell.type());
    if (sources.empty()) return;
    track.insertTimeRange(CGSize2CMTimeRange(cell.range(), asset.duration().timescale()), sources.front(),
                          av::Time::zero(), nullptr);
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
    auto composition = av::MutableComposition::composition();
    const auto asset1 = av::URLAsset::URLAssetWithURL(src1->url());
    const auto asset2 = av::URLAsset::URLAssetWithURL(src2->url());
    auto track1 = composition->addMutableTrackWithMediaType(src1->type(), 0);
    auto track2 = composition->addMutableTrackWithMediaType(src2->type(), 0);
    insertPiece(*track1, *src1, *asset1);
    insertPiece(*track2, *src2, *asset2);

    std::optional<ns::Error> error;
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
    QXExportMonitor::exportWithSession(session, std::move(relays), ns::lastPathComponent(dst), dst);
}

}  // namespace QXUtility
