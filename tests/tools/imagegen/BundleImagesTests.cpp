/*
 * Checks the bundle image writer. writeAll into a fresh nested directory must produce each
 * expected file as a PNG of its planned pixel size with at least one opaque pixel. Files named
 * "@2x" must have even sizes. Writing into a path that is a plain file must fail once per image.
 * When run under ctest, the build's bundle directory must hold each image at its width.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"
#include "tools/imagegen/BundleImages.h"

namespace {

struct PngInfo {
    bool ok = false;
    int width = 0;
    int height = 0;
    int opaquePixels = 0;
};

// cairo returns an error surface instead of null when a file cannot be read, so the status is
// checked and the surface is destroyed on either path.
PngInfo readPng(const std::filesystem::path& path) {
    PngInfo info;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.string().c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        info.ok = true;
        info.width = cairo_image_surface_get_width(s);
        info.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < info.height; ++y) {
            // Rows are stride bytes apart, which can exceed width times four. Each ARGB32 pixel is
            // one native 32-bit word with alpha in the top byte.
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
            for (int x = 0; x < info.width; ++x) info.opaquePixels += (row[x] >> 24) == 0xff;
        }
    }
    cairo_surface_destroy(s);
    return info;
}

// The names the player and the card load, with the pixel sizes their layouts are planned for.
struct Expected {
    const char* file;
    int width;
    int height;
};
constexpr Expected kExpected[] = {
    {"pause@2x.png", 100, 100},      {"play@2x.png", 100, 100},
    {"close@2x.png", 60, 60},        {"fullscreen@2x.png", 60, 60},
    {"nonfullscreen@2x.png", 60, 60}, {"dot@2x.png", 32, 32},
    {"logo.png", 240, 135},          {"video_play_btn_bg@2x.png", 120, 120},
};

}  // namespace

TEST(BundleImages, everyImageIsWrittenAsAPngOfItsPixelSizeWithVisibleContent) {
    testsupport::TempDir dir;
    const auto out = dir.path() / "nested" / "bundle";
    // writeAll returns how many images failed, so zero means all were written, including into
    // directories that did not exist yet.
    ASSERT_EQ(imagegen::writeAll(out), 0);
    // The table must list exactly as many images as bundleImages gives, so no image goes
    // unchecked.
    ASSERT_EQ(imagegen::bundleImages().size(), std::size(kExpected));
    for (const auto& e : kExpected) {
        SCOPED_TRACE(e.file);
        const PngInfo info = readPng(out / e.file);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.width, e.width);
        EXPECT_EQ(info.height, e.height);
        EXPECT_GT(info.opaquePixels, 0) << "an image that draws nothing would be an invisible button";
    }
}

TEST(BundleImages, doubleScaleImagesHaveWholePointSizes) {
    // A "@2x" file of odd pixels would give a half-point size and blurry, off-centre controls.
    for (const auto& image : imagegen::bundleImages()) {
        // Only names containing "@2x." are held to even sizes.
        if (image.fileName.find("@2x.") == std::string::npos) continue;
        SCOPED_TRACE(image.fileName);
        // An even pixel size halves to a whole point size: 100 pixels give 50 points, while 61
        // would give 30.5.
        EXPECT_EQ(image.pixelWidth % 2, 0);
        EXPECT_EQ(image.pixelHeight % 2, 0);
    }
}

TEST(BundleImages, writingIntoAPlainFileFailsForEveryImage) {
    testsupport::TempDir dir;
    const auto blocker = dir.path() / "bundle";
    // A plain file sits where the directory must go, so every image fails to write and the count
    // equals the number of images.
    std::ofstream(blocker) << "not a directory";
    EXPECT_EQ(imagegen::writeAll(blocker), static_cast<int>(imagegen::bundleImages().size()));
}

TEST(BundleImages, theBuildPutsEveryImageIntoTheBundle) {
    // The test is skipped when the environment names no build directory.
    const char* build = std::getenv("CLIPVORA_BUILD_DIR");
    if (!build) GTEST_SKIP() << "run through ctest, which names the build directory";
    for (const auto& image : imagegen::bundleImages()) {
        SCOPED_TRACE(image.fileName);
        const PngInfo info = readPng(std::filesystem::path(build) / "bundle" / image.fileName);
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.width, image.pixelWidth);
    }
}
