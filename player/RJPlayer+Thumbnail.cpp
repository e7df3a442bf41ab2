// A picture of the address at a chosen time, saved to the photo album.
#include "platform/av/AssetImageGenerator.h"
#include "platform/av/URLAsset.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/render/SavedPhotosAlbum.h"
#include "platform/sdk/logging/Log.h"
#include "platform/ui/Image.h"
#include "player/RJPlayer.h"

namespace {

constexpr std::int32_t kRequestTimescale = 10;

// The media framework's own form of a time: "{value/timescale = seconds}".
void logTime(const av::Time& time) {
    const std::string text =
        ns::stringWithFormat("{%lld/%d = %.3f}", static_cast<long long>(time.value()), time.timescale(), time.seconds());
    sdk::Log::shared().log(true, sdk::LogLevelAll, sdk::LogFlagInfo, 0, __FILE__, __func__, __LINE__, std::nullopt, text);
}

}  // namespace

void RJPlayer::thumbnailImageRequest(double seconds) {
    if (!videoURLStr_) return;
    // Every address is read in the remote form here, a file path too. A bare path then has no
    // scheme, and media at an address without one cannot be read: nothing is saved.
    const auto url = ns::URL::URLWithString(ns::stringByAddingPercentEscapes(*videoURLStr_));
    if (!url || !url->scheme()) return;
    // A file address reads only what the app saved in its own container, as playback does.
    if (url->isFileURL() && !ns::Home::resolvedPathInside(url->path())) return;
    const auto generator = av::AssetImageGenerator::assetImageGeneratorWithAsset(av::URLAsset::URLAssetWithURL(*url));
    av::Time actualTime;
    std::optional<ns::Error> error;
    const auto picture =
        generator->copyCGImageAtTime(av::Time::makeWithSeconds(seconds, kRequestTimescale), &actualTime, &error);
    if (error || !picture) return;
    logTime(actualTime);
    const auto image = ui::Image::imageWithPixels(picture->width, picture->height, std::move(picture->rgba));
    if (image) render::writeImageToSavedPhotosAlbum(*image);
}
