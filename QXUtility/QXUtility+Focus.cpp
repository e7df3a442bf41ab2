/*
 * Screen helpers that tint the navigation bar from version 7 on, take the focus away when a touch
 * lands elsewhere, and scale a rectangle about its centre. resignFocusWhileTouch relies on
 * findFocusViewOnViews, passing the touched view as the one to skip.
 */
#include "QXUtility/QXUtility+Focus.h"

#include "QXUtility/QXUtility+System.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace QXUtility {

namespace {

const ui::Color kNavigationBarColor = ui::Color::rgba(233 / 255.0, 219 / 255.0, 252 / 255.0, 210 / 255.0);

}  // namespace

void commSettingsForIOS7(const std::shared_ptr<ui::ViewController>& controller) {
    if (iOSVersionValue() < 7) return;
    const auto navigation = controller ? controller->navigationController() : nullptr;
    if (!navigation) return;
    const auto& bar = navigation->navigationBar();
    bar->setBackgroundImage(ui::Image::emptyImage(), ui::BarMetrics::Default);
    bar->setBackgroundColor(kNavigationBarColor);
}

std::shared_ptr<ui::View> findFocusViewOnViews(const std::vector<std::shared_ptr<ui::View>>& views,
                                               const std::shared_ptr<ui::View>& butNotView) {
    for (const auto& view : views) {
        if (view && view->isFirstResponder() && view != butNotView) return view;
    }
    return nullptr;
}

void resignFocusWhileTouch(const ui::Event& event, const std::vector<std::shared_ptr<ui::View>>& besidesViews) {
    const auto& touches = event.allTouches();
    // Only the first touch's view is used. With no touches the view to skip is null, so any
    // focused listed view gives up the focus.
    const auto touched = touches.empty() || !touches.front() ? nullptr : touches.front()->view();
    if (const auto focused = findFocusViewOnViews(besidesViews, touched)) focused->resignFirstResponder();
}

ui::Rect rectAdjustByPercent(const ui::Rect& rect, float percent) {
    const auto w = static_cast<float>(rect.width());
    const auto h = static_cast<float>(rect.height());
    // The inset per side is half the size lost. For w = 100 and percent 0.8, dx = 10, and the
    // width becomes 80.
    const float dx = (w * percent - w) * -0.5f;
    // The height inset follows the width's ratio; without a width that ratio is 0 / 0, so the
    // height is scaled on its own.
    const float dy = w != 0 ? h * dx / w : (h * percent - h) * -0.5f;
    // For h = 50 in that example, dy = 50 × 10 / 100 = 5, and the height becomes 40, keeping the
    // 2:1 shape.
    return rect.insetBy(static_cast<double>(dx), static_cast<double>(dy));
}

}  // namespace QXUtility
