/*
 * Runs one frame: resets per-frame state, builds a PaintContext over the renderer's caches, paints
 * the root and, over a window root, the alert window. drawFrame clears to black and scales for the
 * device; snapshot and writePNG do the same into an Offscreen canvas. The video queries afterwards
 * read the ShownVideo list the last frame filled and compare each provider's current picture with
 * the one drawn.
 */
#include "platform/render/Renderer.h"

#include "platform/render/Offscreen.h"
#include "platform/render/PaintContext.h"
#include "platform/render/PlayerFrameProvider.h"
#include "platform/ui/Application.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace render {

// Player layers show their players' pictures unless a caller (a test) supplies other frames.
Renderer::Renderer()
    : text_(std::make_unique<TextPainter>()),
      surfaces_(std::make_unique<SurfaceCache>()),
      video_(PlayerFrameProvider::lookup()) {}

Renderer::~Renderer() = default;

void Renderer::draw(cairo_t* cr, const ui::View& root, ns::Nanos now) {
    // Last frame's pictures go first, so the cache can let them go too.
    shownVideo_.clear();
    // Cleared before painting; paintFreeLayer sets it through the context's reference.
    layerAnimating_ = false;
    surfaces_->beginFrame();
    text_->beginFrame();
    const PaintContext ctx{cr, now, *text_, *surfaces_, video_, shownVideo_, layerAnimating_};
    paintView(ctx, root);
    // A showing alert lies over every window, as on the phone's screen.
    const auto alerts = ui::Application::sharedApplication().alertWindow();
    // Only a window root gets the alert, and not a second time when the alert window is itself the
    // root.
    if (root.isWindow() && alerts && alerts.get() != &root) paintView(ctx, *alerts);
}

void Renderer::drawFrame(cairo_t* cr, const ui::View& root, double scale, ns::Nanos now) {
    cairo_save(cr);
    // Black is painted before scaling and the restore undoes the scale, so the caller's context
    // comes back as it was.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    draw(cr, root, now);
    cairo_restore(cr);
}

namespace {

ui::Size snapshotSize(const ui::View& root, ns::Nanos now, std::optional<ui::Size> size) {
    if (size) return *size;
    const ui::Rect frame = root.presentationFrame(now);
    // The default size runs from the origin to the frame's far corner: a root at (10,20) sized 100
    // by 50 gives 110 by 70 points.
    return {frame.maxX(), frame.maxY()};
}

}  // namespace

Bitmap Renderer::snapshot(const ui::View& root, double scale, ns::Nanos now, std::optional<ui::Size> size) {
    Offscreen canvas(snapshotSize(root, now, size), scale);
    canvas.draw(*this, root, now);
    return canvas.bitmap();
}

bool Renderer::writePNG(const ui::View& root, double scale, ns::Nanos now, const std::filesystem::path& path,
                        std::optional<ui::Size> size) {
    Offscreen canvas(snapshotSize(root, now, size), scale);
    canvas.draw(*this, root, now);
    return canvas.writePNG(path);
}

std::size_t Renderer::cachedSurfaceCount() const { return surfaces_->size(); }

bool Renderer::hasNewVideoFrame(ns::Nanos now) const {
    for (const auto& shown : shownVideo_) {
        auto provider = shown.provider.lock();
        // Pictures compare by pointer: the same picture handed back means the video has not moved
        // on; a provider that is gone counts as unchanged.
        if (provider && provider->currentFrame(now) != shown.frame) return true;
    }
    return false;
}

std::vector<ui::Rect> Renderer::changedVideoAreas(ns::Nanos now) const {
    std::vector<ui::Rect> areas;
    for (const auto& shown : shownVideo_) {
        auto provider = shown.provider.lock();
        if (provider && !shown.area.isEmpty() && provider->currentFrame(now) != shown.frame) areas.push_back(shown.area);
    }
    return areas;
}

std::optional<ns::Nanos> Renderer::nextVideoFrameDue(ns::Nanos now) const {
    std::optional<ns::Nanos> earliest;
    for (const auto& shown : shownVideo_) {
        const auto provider = shown.provider.lock();
        const auto due = provider ? provider->nextFrameDue(now) : std::nullopt;
        // Providers with nothing due are skipped; the earliest due time among the rest wins.
        if (due && (!earliest || *due < *earliest)) earliest = due;
    }
    return earliest;
}

}  // namespace render
