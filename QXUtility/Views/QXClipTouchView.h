#pragma once

#include <memory>

#include "platform/ui/View.h"

// Hands touches to its subviews, also where they reach beyond its bounds, and never keeps one
// for itself, so its empty areas let touches through to what lies behind. A view that clips
// to its bounds takes no touches at all, neither for itself nor for its subviews.
class QXClipTouchView : public ui::View {
public:
    using View::View;
    static std::shared_ptr<QXClipTouchView> initWithFrame(const ui::Rect& frame) {
        return std::make_shared<QXClipTouchView>(frame);
    }

    std::shared_ptr<ui::View> hitTest(ui::Point p, const ui::Event* event) override;
};
