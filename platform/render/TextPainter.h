#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/render/CairoSurfaces.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace render {

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    double fontSize = 17;
    bool bold = false;
    ui::Color color = ui::Color::blackColor();
    TextAlign align = TextAlign::Left;
    // 1 is one line cut short with an ellipsis; 0 wraps as many lines as the box holds.
    int numberOfLines = 1;
    // Shrinks the font until one line fits the width, down to minimumScale of its size.
    bool shrinkToFit = false;
    double minimumScale = 0.5;
};

// Lays text out with pango in the renderer's user space (one unit per point, whatever the
// device scale), centred vertically in its box as labels and button titles are. Covers CJK
// through the WenQuanYi font that the setup installs. Drawing lays out only as much of a text as
// its box can show, so a title of megabytes costs what a line of it does. A text drawn again in
// the same box and style (a title while the feed scrolls) is not laid out again: the layout,
// with the font size found to fit, is kept while frames draw it, and once it has been drawn in
// two frames running, so is its picture on the device's pixels, which later frames copy. Main
// thread only, like all drawing.
class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Long enough for a text that leaves the screen for a moment to come back laid out.
    static constexpr std::uint64_t kFramesKept = 8;
    // A box larger than this on the device (a long text in a tall label) is drawn afresh.
    static constexpr std::int64_t kMaximumPicturePixels = std::int64_t{1} << 20;

    void draw(cairo_t* cr, const std::string& text, const TextStyle& style, const ui::Rect& box);
    // Starts a frame: drops the layouts that none of the last kFramesKept frames has drawn.
    void beginFrame();
    // How many layouts are kept now; how many draws have laid a text out, and how many have
    // drawn its glyphs, so far.
    std::size_t keptLayouts() const { return laidOut_.size(); }
    std::uint64_t layoutsMade() const { return layoutsMade_; }
    std::uint64_t glyphDraws() const { return glyphDraws_; }
    // The size one line of the text takes at the style's font size.
    ui::Size measure(const std::string& text, const TextStyle& style);
    // The same laid out only as far as maxWidth: a width past it is only known to be past it.
    ui::Size measureLine(const std::string& text, const TextStyle& style, double maxWidth);
    // The size the text takes wrapped to the width, as a label of unlimited lines draws it.
    ui::Size measure(const std::string& text, const TextStyle& style, double width);

private:
    struct LayoutRelease {
        void operator()(PangoLayout* layout) const;
    };
    struct LaidOut {
        std::unique_ptr<PangoLayout, LayoutRelease> layout;
        std::uint64_t lastDrawn = 0;
        SurfacePtr picture;  // the box's pixels with the text in the colour it was drawn in
        ui::Color pictureColor;
        int pictureWidth = 0, pictureHeight = 0;
    };

    PangoLayout* layoutFor(cairo_t* cr, std::string_view text, const TextStyle& style, double fontSize);
    double lineWidth(cairo_t* cr, std::string_view text, const TextStyle& style, double fontSize);
    double fittedFontSize(cairo_t* cr, std::string_view text, const TextStyle& style, double width);
    // The text laid out in the box as draw() shows it: shrunk to fit, cut with an ellipsis.
    PangoLayout* boxLayout(cairo_t* cr, std::string_view shown, const TextStyle& style, const ui::Rect& box);
    // The laid-out text's picture for the box on the device, made when there is none of that
    // size and colour; false when the box is too large for one.
    bool keepPicture(LaidOut& laid, cairo_t* cr, const TextStyle& style, const ui::Rect& box, ui::Point origin,
                     const DeviceRect& device);
    void showLayout(cairo_t* cr, PangoLayout* layout, const TextStyle& style, ui::Point origin);

    // Follows the context's scale and turn and its target's font options.
    void updateContext(cairo_t* cr);
    PangoContext* context();

    PangoContext* context_ = nullptr;
    std::array<double, 4> contextMatrix_{};
    cairo_font_options_t* surfaceOptions_ = nullptr;
    std::unordered_map<std::string, LaidOut> laidOut_;
    std::uint64_t frame_ = 0;
    std::uint64_t layoutsMade_ = 0;
    std::uint64_t glyphDraws_ = 0;
};

}  // namespace render
