#pragma once

#include <optional>
#include <string>

#include "platform/sdk/logging/Log.h"
#include "platform/ui/Geometry.h"

// Rectangle arithmetic: every operation returns a changed copy of the rectangle it is given.
// Nothing is checked; negative sizes, infinities and NaN pass through as they are.
namespace QXUtility::QXFrame {

ui::Rect resizeToSize(const ui::Rect& frame, ui::Size size);
ui::Rect resizeToWidth(const ui::Rect& frame, double width, double height);
ui::Rect resizeToWidth(const ui::Rect& frame, double width);
ui::Rect resizeToHeight(const ui::Rect& frame, double height);
ui::Rect resizeByDelta(const ui::Rect& frame, ui::Size delta);
ui::Rect resizeByWidthDelta(const ui::Rect& frame, double widthDelta, double heightDelta);
ui::Rect resizeByWidthDelta(const ui::Rect& frame, double widthDelta);
ui::Rect resizeByHeightDelta(const ui::Rect& frame, double heightDelta);
// Scaled about its centre, which stays where it is.
ui::Rect scale(const ui::Rect& frame, double factor);
ui::Rect moveToPosition(const ui::Rect& frame, ui::Point position);
ui::Rect moveToX(const ui::Rect& frame, double x, double y);
ui::Rect moveToX(const ui::Rect& frame, double x);
ui::Rect moveToY(const ui::Rect& frame, double y);
ui::Rect moveByDelta(const ui::Rect& frame, ui::Point delta);
ui::Rect moveByXDelta(const ui::Rect& frame, double xDelta, double yDelta);
ui::Rect moveByXDelta(const ui::Rect& frame, double xDelta);
ui::Rect moveByYDelta(const ui::Rect& frame, double yDelta);
// The reference's origin counts too: it must be in the same coordinates as the frame.
ui::Rect centerInFrame(const ui::Rect& frame, const ui::Rect& reference);
ui::Rect centerHorizontallyInFrame(const ui::Rect& frame, const ui::Rect& reference);
ui::Rect centerVerticallyInFrame(const ui::Rect& frame, const ui::Rect& reference);
// The nearest whole number, halves away from zero; NaN gives 0, infinities stay.
double fixFrameDim(double value);
ui::Rect fixFrame(const ui::Rect& frame);
ui::Rect frameIpadLandscape();
ui::Rect frameIpadPortrait();
ui::Rect frameIPhoneLandscape();
ui::Rect frameIPhonePortrait();
// One line "Frame: <label>, origin: XxY, size: WxH, ratio (w/h): R" on the system log.
std::string frameLine(const ui::Rect& frame, const std::optional<std::string>& label);
void printFrame(const ui::Rect& frame, const std::optional<std::string>& label, sdk::Log& log = sdk::Log::shared());
void printFrame(const ui::Rect& frame, sdk::Log& log = sdk::Log::shared());

}  // namespace QXUtility::QXFrame

namespace QXUtility {

// The rectangle with its height replaced.
ui::Rect rectUpdateHeight(const ui::Rect& rect, double height);

}  // namespace QXUtility
