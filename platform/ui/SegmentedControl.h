#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Control.h"

namespace ui {

// A row of equally wide segments, at most one selected. A touch that ends on a segment other
// than the selected one selects it and reports a change of value.
class SegmentedControl : public Control {
public:
    static constexpr long kNoSegment = -1;

    SegmentedControl(const Rect& frame, std::vector<std::string> items);
    static std::shared_ptr<SegmentedControl> initWithItems(std::vector<std::string> items) {
        return std::make_shared<SegmentedControl>(Rect{}, std::move(items));
    }

    std::size_t numberOfSegments() const { return items_.size(); }
    std::optional<std::string> titleForSegmentAtIndex(std::size_t index) const;
    long selectedSegmentIndex() const { return selected_; }
    // An index outside the segments selects none. Setting it reports no change of value.
    void setSelectedSegmentIndex(long index);
    // The segment under a point in the control's coordinates, or kNoSegment.
    long segmentAtPoint(Point p) const;

protected:
    void endTracking(const Touch& touch) override;

private:
    std::vector<std::string> items_;
    long selected_ = kNoSegment;
};

}  // namespace ui
