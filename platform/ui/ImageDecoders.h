#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace ui {

// The decoders behind decodeImage, one library each: both read the header first, refuse an image
// past Image::kMaximumPixels there, and stream the rows into the reduced image.
std::optional<DecodedImage> decodePNG(const std::vector<std::uint8_t>& data, Size fitPixels);
std::optional<DecodedImage> decodeJPEG(const std::vector<std::uint8_t>& data, Size fitPixels);

}  // namespace ui
