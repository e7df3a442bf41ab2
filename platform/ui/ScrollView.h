#pragma once

#include <memory>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Timer.h"
#include "platform/ui/View.h"

namespace ui {

class PanGestureRecognizer;
class ScrollView;

// Hears a scroll view's scrolling. Held weakly.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    // Every change of the content offset.
    virtual void scrollViewDidScroll(ScrollView& scrollView) {}
    virtual void scrollViewWillBeginDragging(ScrollView& scrollView) {}
    virtual void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) {}
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) {}
};

// A view whose bounds origin is the content offset. A drag (its pan recognizer) moves the
// content; while the drag and the deceleration after a flick run, the main run loop is in
// tracking mode, so default-mode timers wait until the scrolling has stopped.
class ScrollView : public View {
public:
    static std::shared_ptr<ScrollView> create(const Rect& frame = {}) { return std::make_shared<ScrollView>(frame); }
    explicit ScrollView(const Rect& frame = {});
    ~ScrollView() override;

    Point contentOffset() const { return bounds().origin; }
    void setContentOffset(Point offset);
    void setContentOffset(Point offset, bool animated);
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& insets) { contentInset_ = insets; }
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool bounces() const { return bounces_; }
    void setBounces(bool b) { bounces_ = b; }
    bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
    void setAlwaysBounceVertical(bool b) { alwaysBounceVertical_ = b; }

    bool isDragging() const { return dragging_; }
    bool isTracking() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }

    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<PanGestureRecognizer> panGestureRecognizer();

    // The offsets the content may rest at.
    Point minimumContentOffset() const;
    Point maximumContentOffset() const;
    // A wheel step: moves by (dx, dy) within the limits.
    void scrollByWheel(double dx, double dy);

    // Deceleration: the speed falls by this factor per millisecond (the phone's normal rate).
    static constexpr double kDecelerationRate = 0.998;
    // A release slower than this (points per second) does not decelerate.
    static constexpr double kMinimumFlickSpeed = 50;
    static constexpr ns::Nanos kFrameInterval = ns::kNanosPerSecond / 60;

protected:
    // Called after every offset change, before the delegate hears of it.
    virtual void didScroll() {}
    void didMoveToSuperview() override;

private:
    void installPan();
    void handlePan(PanGestureRecognizer& pan);
    Point clampOffset(Point p) const;
    Point rubberBand(Point p) const;
    bool scrollsHorizontally() const;
    bool scrollsVertically() const;
    void startDeceleration(Point velocity);
    void stepDeceleration();
    void stopDeceleration(bool notify);
    void settle();

    Size contentSize_;
    EdgeInsets contentInset_;
    bool scrollEnabled_ = true;
    bool bounces_ = true;
    bool alwaysBounceVertical_ = false;
    bool dragging_ = false;
    bool decelerating_ = false;
    Point dragStartOffset_;
    Point decelStartOffset_;
    Point decelVelocity_;
    ns::Nanos decelStart_ = 0;
    std::shared_ptr<ns::Timer> decelTimer_;
    std::shared_ptr<PanGestureRecognizer> pan_;
    std::weak_ptr<ScrollViewDelegate> delegate_;
};

}  // namespace ui
