#include "QXUtility/QXUtility+Merge.h"

#include "QXUtility/QXExportMonitor.h"
#include "QXUtility/QXUtility+Export.h"
#include "platform/av/ExportPreset.h"
#include "platform/av/FileType.h"
#include "platform/av/MediaError.h"
#include "platform/av/MutableComposition.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PathComponents.h"

namespace QXUtility {

namespace {

// The piece's range of the first source track of its type, placed from time zero as far as the
// source reaches (Asset tracks start where their first sample does, so a picture track that
// starts after the sound keeps that offset, as in an export). A piece that cannot be placed (a
// source that cannot be read, has no track of the type, or has nothing in the range) fails the
// merge: a movie without it would be a broken result passed off as a success.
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

// Everything up to the start of the export, on a global queue: reading the sources waits for
// them. The monitor asks abort meanwhile; a yes stops the reads, and nothing is touched after it.
void composeAndExport(const std::shared_ptr<QXMergeAssetCell>& src1, const std::shared_ptr<QXMergeAssetCell>& src2,
                      const std::shared_ptr<av::URLAsset>& asset1, const std::shared_ptr<av::URLAsset>& asset2,
                      const std::string& dst, const std::string& presetName, bool override,
                      const std::shared_ptr<QXExportMonitor>& monitor) {
    if (!av::exportPresetNamed(presetName)) return monitor->fail(dst, unknownPresetError(presetName));
    auto composition = av::MutableComposition::composition();
    auto track1 = composition->addMutableTrackWithMediaType(src1->type(), 0);
    auto track2 = composition->addMutableTrackWithMediaType(src2->type(), 0);
    auto error = insertPiece(*track1, *src1, *asset1);
    if (!error && !monitor->aborted()) error = insertPiece(*track2, *src2, *asset2);
    if (monitor->aborted()) return monitor->fail(dst, exportAbortedError());
    if (error) return monitor->fail(dst, error);
    if (!creatableAtFilePath(dst, override, &error)) return monitor->fail(dst, error);
    // The shorter piece as placed: a range that runs past its source's end gives a piece only as
    // long as the source lets it be. Equal lengths take the second piece.
    const bool firstIsShorter = track1->end() < track2->end();
    const av::Time shorterEnd = firstIsShorter ? track1->end() : track2->end();
    const av::Asset& shorterAsset = firstIsShorter ? *asset1 : *asset2;

    const auto session = av::AssetExportSession::exportSessionWithComposition(composition, presetName);
    session->setOutputURL(ns::URL::fileURLWithPath(dst));
    session->setOutputFileType(av::kFileTypeQuickTimeMovie);
    // What the check removed may be back by the end, another merge's file say: with override
    // the finished file replaces it, else the merge fails.
    session->setReplacesExistingFile(override);
    session->setTimeRange(CGSize2CMTimeRange(ui::Size{0, shorterEnd.seconds()}, shorterAsset.duration().timescale()));
    monitor->exportWithSession(session, ns::lastPathComponent(dst), dst);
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
    const auto asset1 = av::URLAsset::URLAssetWithURL(src1->url());
    const auto asset2 = av::URLAsset::URLAssetWithURL(src2->url());
    const auto monitor = QXExportMonitor::watch(relays, dst, [asset1, asset2] {
        asset1->cancelLoading();
        asset2->cancelLoading();
    });
    const std::string preset = presetName.value_or(av::kAssetExportPresetHighestQuality);
    ns::dispatch::globalAsync(ns::dispatch::Priority::Default, [src1, src2, asset1, asset2, dst, preset, override, monitor] {
        composeAndExport(src1, src2, asset1, asset2, dst, preset, override, monitor);
    });
}

}  // namespace QXUtility
