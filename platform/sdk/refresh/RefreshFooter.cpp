#include "platform/sdk/refresh/RefreshFooter.h"

#include <algorithm>

namespace sdk {

namespace {

const RefreshTexts kFooterTexts{"上拉可以加载更多", "松开立即加载更多", "正在加载更多的数据..."};

}  // namespace

std::shared_ptr<RefreshFooter> RefreshFooter::footerWithRefreshingBlock(RefreshingBlock block) {
    return std::make_shared<RefreshFooter>(std::move(block));
}

// "Pull up to load more": the arrow points up, and down once releasing would load.
RefreshFooter::RefreshFooter(RefreshingBlock block)
    : RefreshComponent(kHeight, kFooterTexts, ArrowDirection::Up, std::move(block)) {}

void attachFooter(const std::shared_ptr<ui::ScrollView>& scrollView, const std::shared_ptr<RefreshFooter>& footer) {
    if (footer) footer->attachTo(scrollView);
}

// Past the largest offset the content may rest at: the end of the rows, or the top when the
// rows do not fill the view.
double RefreshFooter::pullDistance(const ui::ScrollView& scrollView) const {
    return scrollView.contentOffset().y - scrollView.maximumContentOffset().y;
}

ui::Rect RefreshFooter::frameInScrollView(const ui::ScrollView& scrollView, double ownInset) const {
    const ui::EdgeInsets insets = scrollView.contentInset();
    const double visibleBottom = scrollView.bounds().height() - insets.top - (insets.bottom - ownInset);
    return {0, std::max(scrollView.contentSize().height, visibleBottom), scrollView.bounds().width(), kHeight};
}

void RefreshFooter::changeInset(ui::ScrollView& scrollView, double delta, bool refreshing) {
    ui::EdgeInsets insets = scrollView.contentInset();
    insets.bottom += delta;
    scrollView.setContentInset(insets);
    if (scrollView.isDragging()) return;
    const ui::Point offset = scrollView.contentOffset();
    const double end = scrollView.maximumContentOffset().y;
    if (refreshing || offset.y > end) scrollView.setContentOffset({offset.x, end});
}

}  // namespace sdk
