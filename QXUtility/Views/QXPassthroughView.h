#pragma once

#include "platform/ui/View.h"

// Counts a point as its own only where one of its shown, interactive subviews lies, so that
// touches on its empty areas fall through to the views behind it.
class QXPassthroughView : public ui::View {
public:
    using View::View;

    bool pointInside(ui::Point p, const ui::Event* event) const override;
};
