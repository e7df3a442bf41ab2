/*
 * Loads images from bytes, from files, or by name from a bundle directory. imageNamed builds
 * candidate file names and tries each through imageWithContentsOfFile, which reads the bytes and
 * takes the scale from an "@2x" stem. imageWithData decodes and divides the scale by the decoder's
 * reduction. The file and data paths give nullptr on failure; imageNamed gives an empty image
 * instead.
 */
#include "platform/ui/Image.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/foundation/Bundle.h"

namespace ui {

namespace {

namespace fs = std::filesystem;

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& path) {
    std::error_code ec;
    // Directories and missing paths are refused before opening, and the error_code keeps
    // filesystem errors from throwing.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string mainBundleDirectory() {
    auto bundle = ns::Bundle::mainBundle();
    return bundle ? bundle->bundlePath() : std::string();
}

}  // namespace

Image::Image(int width, int height, std::vector<std::uint8_t> rgba, double scale)
    : width_(width), height_(height), scale_(scale > 0 ? scale : 1), rgba_(std::move(rgba)) {}

Size Image::size() const { return {width_ / scale_, height_ / scale_}; }

std::shared_ptr<Image> Image::emptyImage() { return std::make_shared<Image>(); }

std::shared_ptr<Image> Image::imageWithPixels(int width, int height, std::vector<std::uint8_t> rgba, double scale) {
    // Zero width or height with an empty buffer passes and gives an empty image.
    if (width < 0 || height < 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) return nullptr;
    return std::make_shared<Image>(width, height, std::move(rgba), scale);
}

std::shared_ptr<Image> Image::imageWithData(const std::vector<std::uint8_t>& data, double scale, Size fitPixels) {
    auto decoded = decodeImage(data, fitPixels);
    if (!decoded) return nullptr;
    // A 4000-pixel-wide @2x picture reduced by 4 is 1000 pixels at scale 0.5, still 2000 points
    // wide.
    const double reduced = (scale > 0 ? scale : 1) / decoded->reduction;
    return std::make_shared<Image>(decoded->width, decoded->height, std::move(decoded->rgba), reduced);
}

std::shared_ptr<Image> Image::imageWithContentsOfFile(const std::string& path) {
    auto bytes = readFile(path);
    if (!bytes) return nullptr;
    const std::string stem = fs::path(path).stem().string();
    return imageWithData(*bytes, endsWith(stem, "@2x") ? 2 : 1);
}

std::shared_ptr<Image> Image::imageNamed(const std::string& name) { return imageNamed(name, mainBundleDirectory()); }

std::shared_ptr<Image> Image::imageNamed(const std::string& name, const std::string& bundleDir) {
    // A name with a slash is refused, so only files directly in bundleDir are tried.
    if (name.empty() || name.find('/') != std::string::npos) return emptyImage();
    const fs::path dir(bundleDir);
    std::vector<std::string> candidates;
    if (fs::path(name).has_extension() && (endsWith(name, ".png") || endsWith(name, ".jpg") || endsWith(name, ".jpeg"))) {
        candidates = {name};
    } else if (endsWith(name, "@2x")) {
        candidates = {name + ".png", name + ".jpg"};
    } else {
        // The 2x file comes before 1x and PNG before JPEG; an undecodable candidate falls through
        // to the next.
        candidates = {name + "@2x.png", name + ".png", name + "@2x.jpg", name + ".jpg"};
    }
    for (const auto& file : candidates) {
        if (auto image = imageWithContentsOfFile((dir / file).string())) return image;
    }
    return emptyImage();
}

}  // namespace ui
