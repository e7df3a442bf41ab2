#pragma once

#include "platform/ui/SegmentedControl.h"

// Reports a tap on the segment that is already selected as a change of value too.
class QXSegmentedControl : public ui::SegmentedControl {
public:
    using SegmentedControl::SegmentedControl;

    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
};
