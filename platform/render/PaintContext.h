#pragma once

#include <cairo.h>

#include <optional>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/render/SurfaceCache.h"
#include "platform/render/TextPainter.h"
#include "platform/render/VideoFrameProvider.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {
class Button;
class Image;
class ImageView;
class Label;
class Layer;
class Slider;
class TextField;
class GradientLayer;
class PlayerLayer;
class ShapeLayer;
class View;
}

namespace render {

// What every paint function gets: a cairo context already translated (and clipped, where the
// view clips) to the thing being drawn, so it draws in its own bounds coordinates; the frame's
// time for presentation values; and the renderer's shared caches.
struct PaintContext {
    cairo_t* cr;
    ns::Nanos now;
    TextPainter& text;
    SurfaceCache& surfaces;
    const VideoFrameLookup& video;
    std::vector<ShownVideo>& shownVideo;  // what player layers drew in this frame
    bool& layerAnimating;                 // set when a layer drew mid-way through an explicit animation
};

// Moves the context from a superlayer's coordinates into a child's bounds coordinates: the
// child's centre sits at `position`, its transform applies around that centre.
void enterCoordinates(cairo_t* cr, ui::Point position, const ui::Rect& bounds, const ui::AffineTransform& transform);

// A rounded (or plain, for radius 0) rectangle path.
void roundedRectPath(cairo_t* cr, const ui::Rect& r, double radius);
void setSourceColor(cairo_t* cr, const ui::Color& c);

// Background fill and border of a layer's box, with its corner radius.
void paintLayerBox(const PaintContext& ctx, const ui::Layer& layer, const ui::Rect& bounds,
                   const std::optional<ui::Color>& background);
// The two halves of the box, for a background that covers more than the bounds.
void paintLayerBackground(const PaintContext& ctx, const ui::Layer& layer, const ui::Rect& rect,
                          const std::optional<ui::Color>& background);
void paintLayerBorder(const PaintContext& ctx, const ui::Layer& layer, const ui::Rect& bounds);
// A free-standing layer (not a view's own) with its sublayers, in its superlayer's coordinates,
// at the presentation values of its explicit animations for ctx.now.
void paintFreeLayer(const PaintContext& ctx, const ui::Layer& layer);
// The sublayers of a layer that belong to no view, drawn in the layer's bounds coordinates.
void paintFreeSublayers(const PaintContext& ctx, const ui::Layer& layer);
void paintGradientLayer(const PaintContext& ctx, const ui::GradientLayer& layer, const ui::Rect& bounds);
void paintPlayerLayer(const PaintContext& ctx, const ui::PlayerLayer& layer, const ui::Rect& bounds);
void paintShapeLayer(const PaintContext& ctx, const ui::ShapeLayer& layer);

// A view with its content, sublayers and subviews, in its superview's coordinates, at its
// presentation values for ctx.now.
void paintView(const PaintContext& ctx, const ui::View& view);

void paintButton(const PaintContext& ctx, const ui::Button& button, const ui::Rect& bounds);
void paintLabel(const PaintContext& ctx, const ui::Label& label, const ui::Rect& bounds);
void paintImageView(const PaintContext& ctx, const ui::ImageView& view, const ui::Rect& bounds);
void paintSlider(const PaintContext& ctx, const ui::Slider& slider, const ui::Rect& bounds);
void paintTextField(const PaintContext& ctx, const ui::TextField& field, const ui::Rect& bounds);

// Draws an image so it fills `dest` (any aspect); nothing for a missing or empty image.
void paintImage(const PaintContext& ctx, const std::shared_ptr<ui::Image>& image, const ui::Rect& dest);

// Draws pixels so they fill `dest` (any aspect), clipped to nothing more than dest.
void paintSurface(cairo_t* cr, cairo_surface_t* surface, const ui::Rect& dest);

}  // namespace render
