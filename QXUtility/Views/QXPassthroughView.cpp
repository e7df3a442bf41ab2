/*
 * Delegates the point test to the shared subview check, without skipping.
 */
#include "QXUtility/Views/QXPassthroughView.h"

#include "QXUtility/Views/PassthroughPoint.h"

bool QXPassthroughView::pointInside(ui::Point p, const ui::Event* event) const {
    return QXViews::pointOnInteractiveSubview(*this, p, event);
}
