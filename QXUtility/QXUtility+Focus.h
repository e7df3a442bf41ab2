#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {
class Event;
class View;
class ViewController;
}  // namespace ui

// Focus and appearance helpers for screens.
namespace QXUtility {

// From system version 7 on: the controller's navigation bar loses its background picture and
// takes a light, partly transparent violet. Nothing for a controller outside a navigation stack.
void commSettingsForIOS7(const std::shared_ptr<ui::ViewController>& controller);

// The first listed view that holds the keyboard focus and is not the one to skip; only the
// listed views themselves are asked, not their subviews.
std::shared_ptr<ui::View> findFocusViewOnViews(const std::vector<std::shared_ptr<ui::View>>& views,
                                               const std::shared_ptr<ui::View>& butNotView);

// A touch anywhere but on the focused view takes the focus away from it.
void resignFocusWhileTouch(const ui::Event& event, const std::vector<std::shared_ptr<ui::View>>& besidesViews);

// The rectangle scaled about its centre by the factor, worked out in single precision. A
// rectangle of no width scales its height by the factor too; a negative factor gives the null
// rectangle (ui::Rect::null()).
ui::Rect rectAdjustByPercent(const ui::Rect& rect, float percent);

}  // namespace QXUtility
