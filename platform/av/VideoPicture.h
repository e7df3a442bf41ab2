#pragma once

#include <cstdint>
#include <memory>

#include "platform/foundation/Clock.h"

namespace av {

// A decoded picture ready to draw: opaque pixels as native-endian 32-bit words 0xffRRGGBB, the
// layout the renderer composites from directly (so a picture is converted once, by the decoder,
// and drawn without another copy), rows stride() bytes apart. It carries the media time at which
// it is due and the clockwise turn its stream asks for on display.
class VideoPicture {
public:
    VideoPicture(int width, int height);
    VideoPicture(const VideoPicture&) = delete;
    VideoPicture& operator=(const VideoPicture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }
    std::uint8_t* data() { return pixels_.get(); }
    const std::uint8_t* data() const { return pixels_.get(); }

    // 0xAARRGGBB; outside the picture, 0.
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t argb);

    ns::Nanos pts_ns = 0;
    int rotationDegrees = 0;  // 0, 90, 180 or 270, clockwise

    // The size the picture shows at: turned a quarter, width and height trade places.
    int presentationWidth() const { return rotationDegrees % 180 ? height_ : width_; }
    int presentationHeight() const { return rotationDegrees % 180 ? width_ : height_; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const;
    };

    int width_;
    int height_;
    int stride_;
    std::unique_ptr<std::uint8_t, Free> pixels_;
};

}  // namespace av
