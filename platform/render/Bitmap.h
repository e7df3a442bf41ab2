#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace render {

// One pixel, 8 bits a channel, straight (not premultiplied) alpha.
struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// A tightly packed RGBA pixel buffer: what an offscreen render produces and what a video frame
// provider hands to the player layer.
class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isEmpty() const { return width_ <= 0 || height_ <= 0; }

    // Outside the buffer answers a transparent pixel, so probes near an edge never read wild memory.
    Rgba8 pixel(int x, int y) const;
    void setPixel(int x, int y, Rgba8 p);
    std::uint8_t* data() { return pixels_.data(); }
    const std::uint8_t* data() const { return pixels_.data(); }
    int stride() const { return width_ * 4; }

    bool writePNG(const std::filesystem::path& path) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
};

}  // namespace render
