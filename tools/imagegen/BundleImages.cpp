#include "tools/imagegen/BundleImages.h"

#include <cairo.h>

#include <system_error>

#include "tools/imagegen/Icons.h"

namespace imagegen {

// Point sizes: the play button fills the middle of the overlay, the full-screen and close buttons
// sit in 30-point slots, the slider thumb is a small dot. "@2x" files hold two pixels per point.
// The card's logo is a plain file read at one pixel per point; its play button is an "@2x" file.
const std::vector<BundleImage>& bundleImages() {
    static const std::vector<BundleImage> images = {
        {"pause@2x.png", 100, 100, icons::pause},
        {"play@2x.png", 100, 100, icons::play},
        {"close@2x.png", 60, 60, icons::close},
        {"fullscreen@2x.png", 60, 60, icons::fullscreen},
        {"nonfullscreen@2x.png", 60, 60, icons::nonfullscreen},
        {"dot@2x.png", 32, 32, icons::dot},
        {"logo.png", 240, 135, icons::logo},
        {"video_play_btn_bg@2x.png", 120, 120, icons::playButtonBackground},
    };
    return images;
}

bool writeImage(const BundleImage& image, const std::filesystem::path& dir) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.pixelWidth, image.pixelHeight);
    cairo_t* cr = cairo_create(surface);
    image.draw(cr, image.pixelWidth, image.pixelHeight);
    const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const std::string path = (dir / image.fileName).string();
    const bool written = drawn && cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

int writeAll(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    int failed = 0;
    for (const auto& image : bundleImages()) {
        if (!writeImage(image, dir)) ++failed;
    }
    return failed;
}

}  // namespace imagegen
