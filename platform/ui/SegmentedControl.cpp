/*
 * Keeps the titles and a selected index. A touch's final location is mapped to a segment by
 * splitting the bounds width equally, and a different segment fires ValueChanged.
 */
#include "platform/ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Touch.h"

namespace ui {

SegmentedControl::SegmentedControl(const Rect& frame, std::vector<std::string> items)
    : Control(frame), items_(std::move(items)) {}

std::optional<std::string> SegmentedControl::titleForSegmentAtIndex(std::size_t index) const {
    if (index >= items_.size()) return std::nullopt;
    return items_[index];
}

void SegmentedControl::setSelectedSegmentIndex(long index) {
    selected_ = index >= 0 && static_cast<std::size_t>(index) < items_.size() ? index : kNoSegment;
}

long SegmentedControl::segmentAtPoint(Point p) const {
    const Rect b = bounds();
    if (items_.empty() || !b.contains(p) || !(b.width() > 0)) return kNoSegment;
    const double segmentWidth = b.width() / static_cast<double>(items_.size());
    // Width 300 with 3 items: x 250 gives floor(2.5) = 2. The min keeps a quotient equal to the
    // count on the last segment.
    const auto index = static_cast<long>(std::floor((p.x - b.x()) / segmentWidth));
    return std::min(index, static_cast<long>(items_.size()) - 1);
}

void SegmentedControl::endTracking(const Touch& touch) {
    const long index = segmentAtPoint(touch.locationInView(this));
    // Ending off the control, or on the segment already selected, changes nothing.
    if (index == kNoSegment || index == selected_) return;
    selected_ = index;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace ui
