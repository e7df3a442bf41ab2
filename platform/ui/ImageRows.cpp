#include "platform/ui/ImageRows.h"

#include <algorithm>
#include <cstring>

namespace ui {

ImageRows::ImageRows(int width, int height, int factor) : factor_(std::max(factor, 1)) {
    out_.width = width / factor_;
    out_.height = height / factor_;
    out_.reduction = factor_;
    out_.rgba.assign(static_cast<std::size_t>(out_.width) * out_.height * 4, 0);
    if (factor_ > 1) sums_.assign(static_cast<std::size_t>(out_.width) * 4, 0);
}

int ImageRows::reductionFor(int width, int height, Size fitPixels) {
    if (fitPixels.width < 1 || fitPixels.height < 1 || width < 1 || height < 1) return 1;
    // Shown whole inside the box, the picture is scaled by the smaller share, so the side that
    // overflows more decides; a picture of 32767 x 512 in a card keeps a few rows, not 64 MB.
    const double room = std::max(width / fitPixels.width, height / fitPixels.height);
    // Never below one pixel across the narrow side: the reduced picture keeps its shape.
    const double most = std::min(width, height);
    return room >= 2 ? static_cast<int>(std::min(room, most)) : 1;
}

void ImageRows::add(const std::uint8_t* rgba) {
    const int outRow = row_ / factor_;
    ++row_;
    if (outRow >= out_.height) return;
    if (factor_ == 1) {
        std::memcpy(&out_.rgba[static_cast<std::size_t>(outRow) * out_.width * 4], rgba,
                    static_cast<std::size_t>(out_.width) * 4);
        return;
    }
    const std::uint8_t* p = rgba;
    for (int x = 0; x < out_.width * factor_; ++x, p += 4) {
        std::uint64_t* s = &sums_[static_cast<std::size_t>(x / factor_) * 4];
        for (int c = 0; c < 3; ++c) s[c] += std::uint64_t{p[c]} * p[3];
        s[3] += p[3];
    }
    if (row_ % factor_ == 0) emitRow();
}

void ImageRows::emitRow() {
    const std::uint64_t n = static_cast<std::uint64_t>(factor_) * factor_;
    std::uint8_t* o = &out_.rgba[static_cast<std::size_t>(row_ / factor_ - 1) * out_.width * 4];
    for (int x = 0; x < out_.width; ++x, o += 4) {
        const std::uint64_t* s = &sums_[static_cast<std::size_t>(x) * 4];
        for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(s[3] ? (s[c] + s[3] / 2) / s[3] : 0);
        o[3] = static_cast<std::uint8_t>((s[3] + n / 2) / n);
    }
    std::fill(sums_.begin(), sums_.end(), 0);
}

DecodedImage ImageRows::finish() { return std::move(out_); }

}  // namespace ui
