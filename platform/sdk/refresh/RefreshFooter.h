#pragma once

#include <memory>

#include "platform/sdk/refresh/RefreshComponent.h"

namespace sdk {

// The pull-up control below the last row, or at the bottom of the visible area when the rows do
// not fill it. It starts only when pulled past its height and released, never by coming into
// view. Its alpha stays 1. A hidden footer cannot be pulled (the feed hides it on an empty table).
//
// Attach it with attachFooter(scrollView, footer); the scroll view then owns it.
class RefreshFooter : public RefreshComponent {
public:
    static constexpr double kHeight = 44;

    static std::shared_ptr<RefreshFooter> footerWithRefreshingBlock(RefreshingBlock block);

    explicit RefreshFooter(RefreshingBlock block);

protected:
    double pullDistance(const ui::ScrollView& scrollView) const override;
    ui::Rect frameInScrollView(const ui::ScrollView& scrollView, double ownInset) const override;
    void changeInset(ui::ScrollView& scrollView, double delta, bool refreshing) override;

private:
    friend void attachFooter(const std::shared_ptr<ui::ScrollView>&, const std::shared_ptr<RefreshFooter>&);
};

// Puts the footer below the scroll view's content; the scroll view owns it from then on.
void attachFooter(const std::shared_ptr<ui::ScrollView>& scrollView, const std::shared_ptr<RefreshFooter>& footer);

}  // namespace sdk
