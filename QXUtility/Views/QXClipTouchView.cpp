#include "QXUtility/Views/QXClipTouchView.h"

std::shared_ptr<ui::View> QXClipTouchView::hitTest(ui::Point p, const ui::Event* event) {
    // Any alpha above 0 passes, below the platform's usual visibility threshold too.
    if (clipsToBounds() || isHidden() || alpha() <= 0) return nullptr;
    const auto& subs = subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
        if (auto hit = (*it)->hitTest((*it)->convertPointFromView(p, this), event)) return hit;
    }
    return nullptr;
}
