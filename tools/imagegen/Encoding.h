#pragma once

#include <cstdint>
#include <vector>

namespace imagegen {

// Pixels made by our own code as file bytes, for tests and fuzz seeds: w x h pixels of the given
// channels (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), row by row, 8 bits each.
std::vector<std::uint8_t> encodePNG(int width, int height, int channels, const std::vector<std::uint8_t>& pixels);
// The same as a baseline JPEG (1 or 3 channels) at the given quality, 1 to 100.
std::vector<std::uint8_t> encodeJPEG(int width, int height, int channels, const std::vector<std::uint8_t>& pixels,
                                     int quality = 90);

}  // namespace imagegen
