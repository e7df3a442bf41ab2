#pragma once

#include "platform/ui/View.h"

namespace QXViews {

// Whether one of the view's direct subviews that is shown and takes touches holds the point
// (in the view's coordinates), each asked through its own pointInside. A subview for which
// skip answers yes is passed over first.
bool pointOnInteractiveSubview(const ui::View& view, ui::Point p, const ui::Event* event,
                               bool (*skip)(const ui::View& subview) = nullptr);

}  // namespace QXViews
