#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

// A decoded bitmap: 8-bit RGBA pixels with straight (not premultiplied) alpha, row by row,
// and a scale that turns pixels into points ("name@2x" files count two pixels per point).
class Image {
public:
    // The most pixels an image may have to be decoded at all (4096 x 4096, 64 MB as RGBA). No
    // view shows more, and a few hundred kilobytes of PNG can announce billions.
    static constexpr std::int64_t kMaximumPixels = std::int64_t{4096} * 4096;

    // From the main bundle: "name@2x.png" (scale 2) or else "name.png" (scale 1); a name with
    // its own extension or "@2x" suffix is taken as given. A missing or undecodable file gives
    // an empty image of size 0 x 0, never nothing.
    static std::shared_ptr<Image> imageNamed(const std::string& name);
    static std::shared_ptr<Image> imageNamed(const std::string& name, const std::string& bundleDir);
    // PNG or JPEG from a file; the scale comes from an "@2x" in the file name. Nothing when the
    // file is missing or not an image.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
    // PNG or JPEG bytes; nothing when they are not an image or have more than kMaximumPixels.
    // Given the pixels of a view that shows it whole (aspect-fit), an image that overflows them
    // is reduced by the largest whole factor that still leaves it the pixels it covers there
    // (and one pixel at least each way), and its scale is divided by that factor, so its size in
    // points stays. An empty size reduces nothing.
    static std::shared_ptr<Image> imageWithData(const std::vector<std::uint8_t>& data, double scale = 1,
                                                Size fitPixels = {});
    // Pixels made by our own code; nothing when the buffer does not hold width x height x 4 bytes.
    static std::shared_ptr<Image> imageWithPixels(int width, int height, std::vector<std::uint8_t> rgba,
                                                  double scale = 1);
    static std::shared_ptr<Image> emptyImage();

    Image() = default;
    Image(int width, int height, std::vector<std::uint8_t> rgba, double scale);

    // In points: pixels divided by the scale.
    Size size() const;
    double scale() const { return scale_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    bool isEmpty() const { return width_ == 0 || height_ == 0; }

private:
    int width_ = 0;
    int height_ = 0;
    double scale_ = 1;
    std::vector<std::uint8_t> rgba_;
};

// PNG or JPEG bytes decoded into RGBA pixels, reduced in each direction: reduction is how many
// of the file's pixels one of these stands for, across.
struct DecodedImage {
    int width = 0;
    int height = 0;
    double reduction = 1;
    std::vector<std::uint8_t> rgba;
};

// Decodes PNG or JPEG bytes, reduced as imageWithData describes; nothing when the bytes are no
// such image or have more than Image::kMaximumPixels, which is known before any pixel is read.
std::optional<DecodedImage> decodeImage(const std::vector<std::uint8_t>& data, Size fitPixels = {});

}  // namespace ui
