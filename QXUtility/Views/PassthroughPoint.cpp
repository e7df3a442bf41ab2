/*
 * Tests a point against each eligible direct subview in turn, converting it into that subview's
 * coordinates first; it stops at the first hit.
 */
#include "QXUtility/Views/PassthroughPoint.h"

namespace QXViews {

bool pointOnInteractiveSubview(const ui::View& view, ui::Point p, const ui::Event* event,
                               bool (*skip)(const ui::View& subview)) {
    for (const auto& subview : view.subviews()) {
        if (skip && skip(*subview)) continue;
        if (subview->isHidden() || subview->alpha() <= 0 || !subview->isUserInteractionEnabled()) continue;
        if (subview->pointInside(view.convertPointToView(p, subview.get()), event)) return true;
    }
    return false;
}

}  // namespace QXViews
