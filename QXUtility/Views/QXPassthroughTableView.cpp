#include "QXUtility/Views/QXPassthroughTableView.h"

#include "QXUtility/Views/PassthroughPoint.h"
#include "platform/ui/ClassLookup.h"

namespace {

// The table's own wrapper of its rows covers the whole table; where the platform has that
// class it never counts.
bool isWrapperView(const ui::View& subview) {
    const auto isWrapper = ui::viewClassFromString("UITableViewWrapperView");
    return isWrapper && isWrapper(subview);
}

}  // namespace

bool QXPassthroughTableView::pointInside(ui::Point p, const ui::Event* event) const {
    return QXViews::pointOnInteractiveSubview(*this, p, event, isWrapperView);
}
