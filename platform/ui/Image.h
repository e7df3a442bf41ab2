#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

// A decoded bitmap: 8-bit RGBA pixels with straight (not premultiplied) alpha, row by row,
// and a scale that turns pixels into points ("name@2x" files count two pixels per point).
class Image {
public:
    // From the main bundle: "name@2x.png" (scale 2) or else "name.png" (scale 1); a name with
    // its own extension or "@2x" suffix is taken as given. A missing or undecodable file gives
    // an empty image of size 0 x 0, never nothing.
    static std::shared_ptr<Image> imageNamed(const std::string& name);
    static std::shared_ptr<Image> imageNamed(const std::string& name, const std::string& bundleDir);
    // PNG or JPEG from a file; the scale comes from an "@2x" in the file name. Nothing when the
    // file is missing or not an image.
    static std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);
    // PNG or JPEG bytes; nothing when they are not an image.
    static std::shared_ptr<Image> imageWithData(const std::vector<std::uint8_t>& data, double scale = 1);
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

// Decodes PNG or JPEG bytes into RGBA pixels; false when the bytes are no such image.
bool decodeImage(const std::vector<std::uint8_t>& data, int& width, int& height, std::vector<std::uint8_t>& rgba);

}  // namespace ui
