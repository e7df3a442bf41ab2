#pragma once

#include <string>

namespace av {

inline constexpr const char* kAssetExportPresetPassthrough = "AVAssetExportPresetPassthrough";
inline constexpr const char* kAssetExportPresetLowQuality = "AVAssetExportPresetLowQuality";
inline constexpr const char* kAssetExportPresetMediumQuality = "AVAssetExportPresetMediumQuality";
inline constexpr const char* kAssetExportPresetHighestQuality = "AVAssetExportPresetHighestQuality";
inline constexpr const char* kAssetExportPreset640x480 = "AVAssetExportPreset640x480";
inline constexpr const char* kAssetExportPreset960x540 = "AVAssetExportPreset960x540";
inline constexpr const char* kAssetExportPreset1280x720 = "AVAssetExportPreset1280x720";
inline constexpr const char* kAssetExportPreset1920x1080 = "AVAssetExportPreset1920x1080";
inline constexpr const char* kAssetExportPresetAppleM4A = "AVAssetExportPresetAppleM4A";

// What an export preset makes of an asset. Passthrough copies the coded samples; every other
// preset decodes and writes H.264 pictures (within a box, keeping the aspect, never larger than
// the source, as the phone's size presets do) and AAC sound; AppleM4A writes the sound alone.
struct ExportPreset {
    enum class Kind { Passthrough, Video, AudioOnly };

    const char* name;
    Kind kind;
    int boxLong;   // the longer side of the box the picture must fit in; 0 keeps the source's size
    int boxShort;  // the shorter side
    const char* encoderSpeed;  // libx264's preset
    int quality;               // libx264's constant rate factor: lower is better
    int audioBitsPerChannel;   // AAC bit rate for each channel

    bool reencodes() const { return kind != Kind::Passthrough; }
    bool keepsVideo() const { return kind != Kind::AudioOnly; }
};

// The preset of that name; null for an unknown one.
const ExportPreset* exportPresetNamed(const std::string& name);

// A picture of the size, turned as it is shown, fitted into the preset's box (turned the same
// way as the picture) without growing, in even numbers for 4:2:0 chroma.
struct PictureSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
PictureSize fittedPictureSize(PictureSize shown, const ExportPreset& preset);

}  // namespace av
