#pragma once

#include <deque>
#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/ui/GestureRecognizer.h"

namespace ui {

// Recognizes a drag once the finger has moved more than kHysteresis points; the translation
// counts from the point where it began.
class PanGestureRecognizer : public GestureRecognizer {
public:
    static std::shared_ptr<PanGestureRecognizer> create() { return std::make_shared<PanGestureRecognizer>(); }

    static constexpr double kHysteresis = 10;

    Point translationInView(const View* view) const;
    void setTranslation(Point translation, const View* view);
    // Points per second over the last moves.
    Point velocityInView(const View* view) const;

protected:
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;
    void reset() override;

private:
    struct Sample {
        ns::Nanos time;
        Point location;  // window coordinates
    };
    Point toView(Point windowPoint, const View* view) const;
    Point fromView(Point viewPoint, const View* view) const;
    void addSample(const Touch& touch);

    Point start_;  // window coordinates of the press
    Point base_;   // window coordinates where the translation is zero
    Point current_;
    std::deque<Sample> samples_;
};

}  // namespace ui
