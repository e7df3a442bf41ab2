#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace avtest {

// One shown picture's brightness, enough to tell the generated pictures apart.
struct Picture {
    double at_s = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> luma;
};

// Every picture the file shows, in order, with its time, decoded as a player does (edit lists
// applied, pictures before the shown start left out).
std::vector<Picture> decodePictures(const std::filesystem::path& path);
// The picture on screen at the time: the last one that starts at or before it.
const Picture* shownAt(const std::vector<Picture>& pictures, double at_s);
// The mean brightness difference per pixel; very large for pictures of different sizes.
double difference(const Picture& a, const Picture& b);
Picture turnedClockwise(const Picture& picture);

}  // namespace avtest
