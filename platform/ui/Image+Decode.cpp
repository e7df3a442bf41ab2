// PNG and JPEG decoding for Image, through stb_image (kept private to this file).
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/ui/Image.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace ui {

namespace {

struct PixelsDeleter {
    void operator()(stbi_uc* p) const { stbi_image_free(p); }
};
using Pixels = std::unique_ptr<stbi_uc, PixelsDeleter>;

// The largest whole factor that leaves the image at least as many pixels as fit in both directions.
int reductionFor(int width, int height, Size fitPixels) {
    if (fitPixels.width < 1 || fitPixels.height < 1) return 1;
    const double room = std::min(width / fitPixels.width, height / fitPixels.height);
    return std::max(1, static_cast<int>(room));
}

// Averages each k x k block into one pixel, colour weighted by alpha so that clear pixels lend
// no colour. A strip narrower than k at the right or bottom edge is dropped.
void reduce(const stbi_uc* src, int width, int k, DecodedImage& out) {
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(out.width) * 4);
    const std::uint64_t n = static_cast<std::uint64_t>(k) * k;
    for (int oy = 0; oy < out.height; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = oy * k; y < (oy + 1) * k; ++y) {
            const stbi_uc* p = src + static_cast<std::size_t>(y) * width * 4;
            for (int x = 0; x < out.width * k; ++x, p += 4) {
                std::uint64_t* s = &sums[static_cast<std::size_t>(x / k) * 4];
                for (int c = 0; c < 3; ++c) s[c] += std::uint64_t{p[c]} * p[3];
                s[3] += p[3];
            }
        }
        std::uint8_t* o = &out.rgba[static_cast<std::size_t>(oy) * out.width * 4];
        for (int ox = 0; ox < out.width; ++ox, o += 4) {
            const std::uint64_t* s = &sums[static_cast<std::size_t>(ox) * 4];
            for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(s[3] ? (s[c] + s[3] / 2) / s[3] : 0);
            o[3] = static_cast<std::uint8_t>((s[3] + n / 2) / n);
        }
    }
}

}  // namespace

std::optional<DecodedImage> decodeImage(const std::vector<std::uint8_t>& data, Size fitPixels) {
    if (data.empty() || data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    const int size = static_cast<int>(data.size());
    int w = 0, h = 0, channels = 0;
    // The header alone tells the size: an absurd one is refused before anything is decoded.
    if (!stbi_info_from_memory(data.data(), size, &w, &h, &channels)) return std::nullopt;
    if (w <= 0 || h <= 0 || std::int64_t{w} * h > Image::kMaximumPixels) return std::nullopt;
    Pixels pixels(stbi_load_from_memory(data.data(), size, &w, &h, &channels, 4));
    if (!pixels) return std::nullopt;
    DecodedImage out;
    out.reduction = reductionFor(w, h, fitPixels);
    out.width = w / out.reduction;
    out.height = h / out.reduction;
    if (out.reduction == 1) {
        out.rgba.assign(pixels.get(), pixels.get() + static_cast<std::size_t>(w) * h * 4);
    } else {
        out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
        reduce(pixels.get(), w, out.reduction, out);
    }
    return out;
}

}  // namespace ui
