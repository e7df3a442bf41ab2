#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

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
// its box can show, so a title of megabytes costs what a line of it does. Main thread only, like
// all drawing.
class TextPainter {
public:
    TextPainter();
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    void draw(cairo_t* cr, const std::string& text, const TextStyle& style, const ui::Rect& box);
    // The size one line of the text takes at the style's font size.
    ui::Size measure(const std::string& text, const TextStyle& style);
    // The same laid out only as far as maxWidth: a width past it is only known to be past it.
    ui::Size measureLine(const std::string& text, const TextStyle& style, double maxWidth);
    // The size the text takes wrapped to the width, as a label of unlimited lines draws it.
    ui::Size measure(const std::string& text, const TextStyle& style, double width);

private:
    PangoLayout* layoutFor(cairo_t* cr, std::string_view text, const TextStyle& style, double fontSize);
    double lineWidth(cairo_t* cr, std::string_view text, const TextStyle& style, double fontSize);
    double fittedFontSize(cairo_t* cr, std::string_view text, const TextStyle& style, double width);

    PangoContext* context_ = nullptr;
};

}  // namespace render
