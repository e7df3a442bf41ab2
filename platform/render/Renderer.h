#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/render/Bitmap.h"
#include "platform/render/VideoFrameProvider.h"
#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace ui {
class View;
}

namespace render {

class SurfaceCache;
class TextPainter;

// Draws a view tree with cairo and pango at the presentation values of a given time. One
// renderer serves one window; it keeps the converted images and the text machinery between
// frames. Main thread only.
class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Where player layers get their pictures from; without one they show nothing.
    void setVideoFrameLookup(VideoFrameLookup lookup) { video_ = std::move(lookup); }

    // Draws the root into a context whose user space is the root's superview's coordinates
    // (the screen, for a window), scaled by the caller for the device. Over a window it also
    // draws the application's alert window while an alert shows.
    void draw(cairo_t* cr, const ui::View& root, ns::Nanos now);
    // A whole device frame: black like a phone's screen, then the root at `scale` pixels per point.
    void drawFrame(cairo_t* cr, const ui::View& root, double scale, ns::Nanos now);

    // Offscreen: the root drawn over black, as on a phone's screen, into a bitmap of `size`
    // points times `scale` pixels; the size defaults to the root's frame from the origin.
    Bitmap snapshot(const ui::View& root, double scale, ns::Nanos now, std::optional<ui::Size> size = std::nullopt);
    bool writePNG(const ui::View& root, double scale, ns::Nanos now, const std::filesystem::path& path,
                  std::optional<ui::Size> size = std::nullopt);

    // How many converted images and frames are held now (for tests of the cache's upkeep).
    std::size_t cachedSurfaceCount() const;

    // Whether the last frame drawn showed a video picture.
    bool showsVideo() const { return !shownVideo_.empty(); }
    // The earliest time a video shown in the last frame has a newer picture due, on the run
    // loop's clock: the window sleeps until then. Nothing while none of them moves on.
    std::optional<ns::Nanos> nextVideoFrameDue(ns::Nanos now) const;
    // Whether the last frame drew a layer mid-way through an explicit animation: the window then
    // keeps drawing at the display rate, and draws once more after the animation's end.
    bool showsLayerAnimation() const { return layerAnimating_; }
    // Whether a video shown in the last frame has a different picture by now.
    bool hasNewVideoFrame(ns::Nanos now) const;
    // Where videos shown in the last frame have a different picture by now and can be seen, in
    // the device pixels of that frame: with nothing else changed, a frame that redraws only
    // these parts shows what a whole one would.
    std::vector<ui::Rect> changedVideoAreas(ns::Nanos now) const;

private:
    std::unique_ptr<TextPainter> text_;
    std::vector<ShownVideo> shownVideo_;
    bool layerAnimating_ = false;
    std::unique_ptr<SurfaceCache> surfaces_;
    VideoFrameLookup video_;
};

}  // namespace render
