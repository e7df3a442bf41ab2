#pragma once

namespace ui {

// The system font at a size; the renderer maps it to the installed sans-serif face (with CJK).
struct Font {
    double pointSize = 17;
    bool bold = false;

    static Font systemFontOfSize(double size) { return {size, false}; }
    static Font boldSystemFontOfSize(double size) { return {size, true}; }
    friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace ui
