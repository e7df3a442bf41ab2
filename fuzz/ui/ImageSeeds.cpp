// Writes the image fuzzer's seeds into a directory: small PNGs and JPEGs of several kinds, each
// behind the two bytes that pick the view's size. Pictures are made here, never committed.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tools/imagegen/Encoding.h"

namespace {

// A gradient of w x h pixels with the given channels.
std::vector<std::uint8_t> pixels(int w, int h, int channels) {
    std::vector<std::uint8_t> p;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < channels; ++c) p.push_back(static_cast<std::uint8_t>((x * 7 + y * 13 + c * 60) & 0xff));
        }
    }
    return p;
}

// `keep` cuts the file short to that share of its bytes, as a cut transfer leaves it.
void writeSeed(const std::string& path, std::uint8_t fitW, std::uint8_t fitH, bool jpeg, int w, int h, int channels,
               double keep = 1) {
    std::vector<std::uint8_t> out = {fitW, fitH};
    const auto p = pixels(w, h, channels);
    auto image = jpeg ? imagegen::encodeJPEG(w, h, channels, p, 80) : imagegen::encodePNG(w, h, channels, p);
    image.resize(static_cast<std::size_t>(static_cast<double>(image.size()) * keep));
    out.insert(out.end(), image.begin(), image.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    writeSeed(dir + "/rgba.png", 0, 0, false, 16, 9, 4);
    writeSeed(dir + "/grey-reduced.png", 2, 1, false, 64, 40, 1);
    writeSeed(dir + "/grey-alpha.png", 1, 1, false, 12, 12, 2);
    writeSeed(dir + "/rgb.jpg", 0, 0, true, 24, 16, 3);
    writeSeed(dir + "/rgb-reduced.jpg", 1, 2, true, 48, 64, 3);
    writeSeed(dir + "/grey.jpg", 3, 3, true, 20, 20, 1);
    writeSeed(dir + "/rgb-cut.jpg", 0, 0, true, 48, 32, 3, 0.8);
    return 0;
}
