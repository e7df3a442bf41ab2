#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace imagegen {

// One bundle image: its file name, its size in pixels and how to draw it into a cairo context
// already scaled to that size.
struct BundleImage {
    std::string fileName;
    int pixelWidth;
    int pixelHeight;
    std::function<void(cairo_t*, double width, double height)> draw;
};

// Every image the app and the player take from the bundle.
const std::vector<BundleImage>& bundleImages();

// Draws one image and writes it as a PNG into dir; false when cairo or the file fails.
bool writeImage(const BundleImage& image, const std::filesystem::path& dir);

// Writes every bundle image into dir (created when missing); answers how many failed.
int writeAll(const std::filesystem::path& dir);

}  // namespace imagegen
