#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/ui/Application.h"

namespace ui {

NavigationBar::NavigationBar(const Rect& frame) : View(frame), titleLabel_(Label::create(bounds())) {
    setBackgroundColor(Color::colorWithWhite(0.97));
    titleLabel_->setFont(Font::boldSystemFontOfSize(17));
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
}

void NavigationBar::layoutSubviews() {
    // A bar too narrow for both margins keeps the title a line in its middle.
    const double margin = std::min(60.0, bounds().width() * 0.5);
    titleLabel_->setFrame(bounds().insetBy(margin, 0));
}

Rect NavigationBar::backgroundRect(const Rect& bounds) const {
    if (barPosition_ != BarPosition::TopAttached) return bounds;
    const double above = Application::kStatusBarHeight;
    return {bounds.x(), bounds.y() - above, bounds.width(), bounds.height() + above};
}

}  // namespace ui
