/*
 * Builds each rectangle as a new value from the given one's origin and size, never changing the
 * argument. The one- and two-value overloads forward to the two-delta forms, and centring is made
 * of the moveTo helpers. fixFrame rounds the four values one by one. frameLine formats a rectangle
 * through the clamped integer conversion, and printFrame sends that line to the system log.
 */
#include "QXUtility/QXUtility+Frame.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "QXUtility/SystemLog.h"
#include "platform/foundation/Format.h"

namespace QXUtility::QXFrame {

namespace {

// What the phone's conversion to a 32-bit integer gives: truncation toward zero, the nearest
// limit beyond the range, 0 for NaN.
std::int32_t toInt32(double v) {
    // NaN compares false against both limits, so it has to be caught first; otherwise it would
    // reach the cast.
    if (std::isnan(v)) return 0;
    // Positive infinity also lands here and gives the maximum.
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    // Truncates toward zero: -2.7 gives -2 and 2.7 gives 2.
    return static_cast<std::int32_t>(v);
}

}  // namespace

ui::Rect resizeToSize(const ui::Rect& f, ui::Size size) { return {f.origin, size}; }
// Despite its name, this overload replaces both the width and the height.
ui::Rect resizeToWidth(const ui::Rect& f, double width, double height) { return {f.x(), f.y(), width, height}; }
ui::Rect resizeToWidth(const ui::Rect& f, double width) { return {f.x(), f.y(), width, f.height()}; }
ui::Rect resizeToHeight(const ui::Rect& f, double height) { return {f.x(), f.y(), f.width(), height}; }

ui::Rect resizeByDelta(const ui::Rect& f, ui::Size d) { return resizeByWidthDelta(f, d.width, d.height); }
// The two-delta form is the one that the size-delta and single-delta overloads all forward to.
ui::Rect resizeByWidthDelta(const ui::Rect& f, double dw, double dh) {
    return {f.x(), f.y(), f.width() + dw, f.height() + dh};
}
ui::Rect resizeByWidthDelta(const ui::Rect& f, double dw) { return resizeByWidthDelta(f, dw, 0); }
ui::Rect resizeByHeightDelta(const ui::Rect& f, double dh) { return resizeByWidthDelta(f, 0, dh); }

// The new origin is the centre minus half the scaled size: x 10, width 100, factor 2 gives x 10 +
// 50 - 100 = -40 and width 200, so the centre stays at 60.
ui::Rect scale(const ui::Rect& f, double s) {
    const double w = f.width(), h = f.height();
    return {f.x() + w * 0.5 - w * s * 0.5, f.y() + h * 0.5 - h * s * 0.5, w * s, h * s};
}

ui::Rect moveToPosition(const ui::Rect& f, ui::Point p) { return {p, f.size}; }
// Despite its name, this overload sets the whole origin.
ui::Rect moveToX(const ui::Rect& f, double x, double y) { return {x, y, f.width(), f.height()}; }
ui::Rect moveToX(const ui::Rect& f, double x) { return {x, f.y(), f.width(), f.height()}; }
ui::Rect moveToY(const ui::Rect& f, double y) { return {f.x(), y, f.width(), f.height()}; }

ui::Rect moveByDelta(const ui::Rect& f, ui::Point d) { return moveByXDelta(f, d.x, d.y); }
ui::Rect moveByXDelta(const ui::Rect& f, double dx, double dy) { return {f.x() + dx, f.y() + dy, f.width(), f.height()}; }
ui::Rect moveByXDelta(const ui::Rect& f, double dx) { return moveByXDelta(f, dx, 0); }
ui::Rect moveByYDelta(const ui::Rect& f, double dy) { return moveByXDelta(f, 0, dy); }

ui::Rect centerInFrame(const ui::Rect& f, const ui::Rect& r) {
    // Each step changes only one coordinate, so the order of the two steps does not change the
    // result.
    return centerVerticallyInFrame(centerHorizontallyInFrame(f, r), r);
}
ui::Rect centerHorizontallyInFrame(const ui::Rect& f, const ui::Rect& r) {
    // A frame 100 wide in a reference at x 0, 320 wide, moves to x 110; a frame wider than the
    // reference gets an x left of the reference's.
    return moveToX(f, r.x() + (r.width() - f.width()) * 0.5);
}
ui::Rect centerVerticallyInFrame(const ui::Rect& f, const ui::Rect& r) {
    return moveToY(f, r.y() + (r.height() - f.height()) * 0.5);
}

double fixFrameDim(double v) { return std::isnan(v) ? 0 : std::round(v); }

// Origin and size are rounded separately, so the far edge can move by more than half a point: x
// 0.5 and width 0.5 become x 1 and width 1, moving the right edge from 1 to 2.
ui::Rect fixFrame(const ui::Rect& f) {
    const double x = fixFrameDim(f.x());
    const double y = fixFrameDim(f.y());
    const double w = fixFrameDim(f.width());
    const double h = fixFrameDim(f.height());
    return {x, y, w, h};
}

ui::Rect frameIpadLandscape() { return {0, 0, 1024, 768}; }
ui::Rect frameIpadPortrait() { return {0, 0, 768, 1024}; }
ui::Rect frameIPhoneLandscape() { return {0, 0, 480, 320}; }
ui::Rect frameIPhonePortrait() { return {0, 0, 320, 480}; }

std::string frameLine(const ui::Rect& f, const std::optional<std::string>& label) {
    // The coordinates pass through toInt32, so NaN prints as 0 and out-of-range values print as
    // the int32 limits; a zero height makes the ratio an infinity or NaN.
    return ns::stringWithFormat("Frame: %@, origin: %dx%d, size: %dx%d, ratio (w/h): %2.2f", label.value_or(""),
                                toInt32(f.x()), toInt32(f.y()), toInt32(f.width()), toInt32(f.height()),
                                f.width() / f.height());
}

void printFrame(const ui::Rect& f, const std::optional<std::string>& label, sdk::Log& log) {
    systemLog(frameLine(f, label), log);
}

// With no label, the line starts "Frame: ," with nothing between.
void printFrame(const ui::Rect& f, sdk::Log& log) { printFrame(f, std::nullopt, log); }

}  // namespace QXUtility::QXFrame

namespace QXUtility {

// Same result as QXFrame::resizeToHeight.
ui::Rect rectUpdateHeight(const ui::Rect& r, double height) { return {r.x(), r.y(), r.width(), height}; }

}  // namespace QXUtility
