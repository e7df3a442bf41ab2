/*
 * Checks the export preset table: how a preset's box sizes the picture it is given, and which of
 * the platform's preset names are known, which re-encode and which keep pictures.
 */
#include <gtest/gtest.h>

#include "platform/av/ExportPreset.h"

using av::PictureSize;

TEST(ExportPreset, picturesFitTheBoxTurnedAsTheyAreKeepingTheirAspectAndNeverGrow) {
    struct Case {
        const char* preset;
        PictureSize shown;
        PictureSize expected;
    };
    // The expected sizes come from scaling by the smaller of the two box-to-picture ratios, never
    // past 1. For 640 x 480 and 1920 x 1080 that is min(1/3, 4/9) = 1/3, giving 640 x 360. For 960
    // x 540 and 4000 x 3000 it is min(0.24, 0.18) = 0.18, giving 720 x 540.
    const Case cases[] = {
        {av::kAssetExportPreset1280x720, {1920, 1080}, {1280, 720}},
        {av::kAssetExportPreset1280x720, {1080, 1920}, {720, 1280}},  // portrait: the box turns too
        {av::kAssetExportPreset640x480, {1920, 1080}, {640, 360}},
        {av::kAssetExportPreset640x480, {1440, 1080}, {640, 480}},
        {av::kAssetExportPreset960x540, {4000, 3000}, {720, 540}},
        {av::kAssetExportPreset1920x1080, {640, 360}, {640, 360}},  // never larger than the source
        {av::kAssetExportPresetMediumQuality, {1920, 1080}, {568, 320}},
        {av::kAssetExportPresetMediumQuality, {640, 480}, {480, 360}},
        {av::kAssetExportPresetLowQuality, {1920, 1080}, {224, 126}},
        {av::kAssetExportPresetLowQuality, {640, 480}, {192, 144}},
        {av::kAssetExportPresetHighestQuality, {1918, 1080}, {1918, 1080}},
        {av::kAssetExportPresetHighestQuality, {161, 91}, {160, 90}},  // even, for 4:2:0
        {av::kAssetExportPresetHighestQuality, {0, 90}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + " " + std::to_string(c.shown.width) + "x" + std::to_string(c.shown.height));
        // The lookup is dereferenced without a check, so each preset named in the cases must be
        // known; an unknown name answers null.
        EXPECT_EQ(av::fittedPictureSize(c.shown, *av::exportPresetNamed(c.preset)), c.expected);
    }
}

TEST(ExportPreset, everyPresetThePlatformNamesIsKnownAndOnlyPassthroughCopies) {
    for (const char* name : {av::kAssetExportPresetPassthrough, av::kAssetExportPresetLowQuality, av::kAssetExportPresetMediumQuality,
                             av::kAssetExportPresetHighestQuality, av::kAssetExportPreset640x480, av::kAssetExportPreset960x540,
                             av::kAssetExportPreset1280x720, av::kAssetExportPreset1920x1080, av::kAssetExportPresetAppleM4A}) {
        SCOPED_TRACE(name);
        const av::ExportPreset* preset = av::exportPresetNamed(name);
        ASSERT_NE(preset, nullptr);
        // Passthrough is the only name that copies, and the M4A preset is the only one that drops
        // pictures.
        EXPECT_EQ(preset->reencodes(), std::string(name) != av::kAssetExportPresetPassthrough);
        EXPECT_EQ(preset->keepsVideo(), std::string(name) != av::kAssetExportPresetAppleM4A);
    }
    EXPECT_EQ(av::exportPresetNamed("AVAssetExportPresetNothing"), nullptr);
}
