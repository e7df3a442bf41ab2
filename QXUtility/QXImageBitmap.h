#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/sdk/logging/Log.h"

namespace ui {
class BitmapContext;
class Image;
}  // namespace ui

// Images to and from raw pixel buffers, rows from the top of the picture down.
namespace QXUtility::QXImageBitmap {

// The image's pixels (its pixel size, not its size in points) as R, G, B, A bytes with colour
// premultiplied, width x 4 bytes a row. Nothing when no buffer could be made; why goes to the
// system log.
std::optional<std::vector<std::uint8_t>> convertUIImageToBitmapRGBA8(const std::shared_ptr<ui::Image>& image,
                                                                     sdk::Log& log = sdk::Log::shared());
// A zeroed context of the image's pixel size in that layout, the picture not yet drawn.
std::shared_ptr<ui::BitmapContext> newBitmapRGBA8ContextFromImage(const ui::Image& image,
                                                                  sdk::Log& log = sdk::Log::shared());

// Images from R, G, B bytes (rows of width x 3 bytes, or of the given line size) or, with
// alpha, premultiplied R, G, B, A or A, R, G, B bytes. The image keeps its own copy. Nothing
// for sizes that make no picture, lines shorter than their pixels, or a buffer shorter than
// line size x height.
std::shared_ptr<ui::Image> convertBitmapRGB8ToUIImage(std::span<const std::uint8_t> buffer, std::int32_t width,
                                                      std::int32_t height);
std::shared_ptr<ui::Image> convertBitmapRGB8ToUIImage(std::span<const std::uint8_t> buffer, std::int32_t linesize,
                                                      std::int32_t width, std::int32_t height);
std::shared_ptr<ui::Image> convertBitmapRGB888ToUIImage(std::span<const std::uint8_t> buffer, std::int32_t linesize,
                                                        std::int32_t width, std::int32_t height, bool hasAlpha,
                                                        bool isAlphaFirst);

}  // namespace QXUtility::QXImageBitmap
