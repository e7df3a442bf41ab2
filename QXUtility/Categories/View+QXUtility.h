#pragma once

#include <optional>
#include <string>

#include "platform/sdk/logging/Log.h"
#include "platform/ui/Geometry.h"

namespace ui {
class View;
}

// Frame arithmetic applied to a view: each operation reads the view's frame once, changes it as
// the rectangle operation of the same name does, and writes it back once.
namespace QXCategories {

// Sets the constant of the first constraint installed on the view itself whose first attribute
// is the given one; false when there is none.
bool updateConstraintWidthValue(ui::View& view, double value);
bool updateConstraintHeightValue(ui::View& view, double value);
bool updateConstraintValue(ui::View& view, double value, long attribute);

void frameResizeToSize(ui::View& view, ui::Size size);
void frameResizeToWidth(ui::View& view, double width, double height);
void frameResizeToWidth(ui::View& view, double width);
void frameResizeToHeight(ui::View& view, double height);
void frameResizeByDelta(ui::View& view, ui::Size delta);
void frameResizeByWidthDelta(ui::View& view, double widthDelta, double heightDelta);
void frameResizeByWidthDelta(ui::View& view, double widthDelta);
void frameResizeByHeightDelta(ui::View& view, double heightDelta);
void frameMoveToPosition(ui::View& view, ui::Point position);
void frameMoveToX(ui::View& view, double x, double y);
void frameMoveToX(ui::View& view, double x);
void frameMoveToY(ui::View& view, double y);
void frameMoveByDelta(ui::View& view, ui::Point delta);
void frameMoveByXDelta(ui::View& view, double xDelta, double yDelta);
void frameMoveByXDelta(ui::View& view, double xDelta);
void frameMoveByYDelta(ui::View& view, double yDelta);
void frameCenterInFrame(ui::View& view, const ui::Rect& reference);
void frameCenterHorizontallyInFrame(ui::View& view, const ui::Rect& reference);
void frameCenterVerticallyInFrame(ui::View& view, const ui::Rect& reference);
// The reference is the superview's frame (not its bounds), the zero rectangle without one.
void frameCenterInParent(ui::View& view);
void frameCenterHorizontallyInParent(ui::View& view);
void frameCenterVerticallyInParent(ui::View& view);
void frameFix(ui::View& view);
void framePrintWithLabel(const ui::View& view, const std::optional<std::string>& label,
                         sdk::Log& log = sdk::Log::shared());
void framePrint(const ui::View& view, sdk::Log& log = sdk::Log::shared());

}  // namespace QXCategories
