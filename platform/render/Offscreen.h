#pragma once

#include <filesystem>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/render/Bitmap.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace ui {
class View;
}

namespace render {

class Renderer;

// A frame buffer with no window: a size in points at a scale in pixels per point. Frames drawn
// into it can be read back as pixels or written as a PNG file (tests, the headless run, the
// benchmark).
class Offscreen {
public:
    Offscreen(ui::Size size, double scale);
    ~Offscreen();
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    // False for a size or scale that makes no picture (zero, negative, not finite, huge).
    bool isValid() const { return surface_ != nullptr; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }

    // Draws one frame of the root (see Renderer::drawFrame); nothing on an invalid canvas.
    void draw(Renderer& renderer, const ui::View& root, ns::Nanos now);
    Bitmap bitmap() const;
    bool writePNG(const std::filesystem::path& path) const;

private:
    std::shared_ptr<cairo_surface_t> surface_;
    double scale_ = 1;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace render
