#include "platform/av/ExportPreset.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace av {

namespace {

using Kind = ExportPreset::Kind;

// The quality presets follow the phone's sizes: low is about 224x128 for wide pictures and
// 192x144 for 4:3 ones, medium 568x320 and 480x360; highest keeps the source's size.
constexpr ExportPreset kPresets[] = {
    {kAssetExportPresetPassthrough, Kind::Passthrough, 0, 0, "", 0, 0},
    {kAssetExportPresetLowQuality, Kind::Video, 224, 144, "veryfast", 30, 32'000},
    {kAssetExportPresetMediumQuality, Kind::Video, 568, 360, "veryfast", 25, 48'000},
    {kAssetExportPresetHighestQuality, Kind::Video, 0, 0, "fast", 18, 96'000},
    {kAssetExportPreset640x480, Kind::Video, 640, 480, "veryfast", 21, 64'000},
    {kAssetExportPreset960x540, Kind::Video, 960, 540, "veryfast", 21, 64'000},
    {kAssetExportPreset1280x720, Kind::Video, 1280, 720, "veryfast", 21, 64'000},
    {kAssetExportPreset1920x1080, Kind::Video, 1920, 1080, "veryfast", 21, 64'000},
    {kAssetExportPresetAppleM4A, Kind::AudioOnly, 0, 0, "", 0, 64'000},
};

// The nearest even number, but never past the source's own even size.
int even(double v, int limit) {
    const int nearest = static_cast<int>(std::lround(v / 2)) * 2;
    return std::max(2, std::min(nearest, limit / 2 * 2));
}

}  // namespace

const ExportPreset* exportPresetNamed(const std::string& name) {
    const auto it = std::find_if(std::begin(kPresets), std::end(kPresets), [&](const ExportPreset& p) { return name == p.name; });
    return it == std::end(kPresets) ? nullptr : &*it;
}

PictureSize fittedPictureSize(PictureSize shown, const ExportPreset& preset) {
    if (shown.width <= 0 || shown.height <= 0) return {};
    double scale = 1;
    if (preset.boxLong > 0 && preset.boxShort > 0) {
        const bool wide = shown.width >= shown.height;
        const double boxWidth = wide ? preset.boxLong : preset.boxShort;
        const double boxHeight = wide ? preset.boxShort : preset.boxLong;
        scale = std::min({1.0, boxWidth / shown.width, boxHeight / shown.height});
    }
    return {even(shown.width * scale, shown.width), even(shown.height * scale, shown.height)};
}

}  // namespace av
