/*
 * Sends a value-changed action even when a tap ends on the segment that was already selected.
 */
#include "QXUtility/Views/QXSegmentedControl.h"

void QXSegmentedControl::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    const long before = selectedSegmentIndex();
    SegmentedControl::touchesEnded(touches, event);
    if (selectedSegmentIndex() == before) sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
}
