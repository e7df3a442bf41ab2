/*
 * Keeps one background image per bar metrics in a two-entry array; LandscapePhone uses entry 1 and
 * every other value uses entry 0.
 */
#include "platform/ui/Image.h"
#include "platform/ui/NavigationBar.h"

namespace ui {

namespace {

int slot(BarMetrics metrics) { return metrics == BarMetrics::LandscapePhone ? 1 : 0; }

}  // namespace

std::shared_ptr<Image> NavigationBar::backgroundImage(BarMetrics metrics) const {
    return backgroundImages_[slot(metrics)];
}

void NavigationBar::setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics) {
    backgroundImages_[slot(metrics)] = std::move(image);
}

}  // namespace ui
