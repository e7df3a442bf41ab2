/*
 * The bar claims a point only where an eligible subview holds it.
 */
#include "QXUtility/Views/QXPassthroughNavigationBar.h"

#include "QXUtility/Views/PassthroughPoint.h"

bool QXPassthroughNavigationBar::pointInside(ui::Point p, const ui::Event* event) const {
    return QXViews::pointOnInteractiveSubview(*this, p, event);
}
