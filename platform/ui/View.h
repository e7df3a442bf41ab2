#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/ui/AffineTransform.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

namespace ui {

class GestureRecognizer;
class LayoutConstraint;
class ViewController;
class Window;

enum class ContentMode {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

enum class AnimationOptions : unsigned {
    None = 0,
    CurveEaseInOut = 0,
    CurveEaseIn = 1u << 16,
    CurveEaseOut = 2u << 16,
    CurveLinear = 3u << 16,
};

// A rectangle on screen: geometry, look, subviews, touches. Geometry lives in center, bounds
// and transform; frame is derived from them (the bounding box of the transformed bounds in
// the superview's coordinates). Views are always held by shared pointers.
//
// Animatable properties (center, bounds, transform, alpha, background colour) changed inside
// an animation block take their new model value at once; the block records the change
// (from, to, start, duration, curve) for the renderer, and its completion runs on the main
// run loop after the duration.
class View : public Responder, public std::enable_shared_from_this<View> {
public:
    using Completion = std::function<void(bool finished)>;

    explicit View(const Rect& frame = {});
    ~View() override;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    static std::shared_ptr<View> initWithFrame(const Rect& frame) { return std::make_shared<View>(frame); }

    // Geometry.
    Rect frame() const;
    // Keeps the transform: the centre moves to the rectangle's centre and the bounds take the
    // size whose transformed box is the rectangle (exact for quarter turns and scales).
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point center() const { return center_; }
    void setCenter(Point center);
    AffineTransform transform() const { return transform_; }
    void setTransform(const AffineTransform& t);
    // The bounds size whose transformed bounding box has the given size; the old size when the
    // transform mixes the axes so that no single answer exists.
    static Size boundsSizeForFrame(Size frameSize, const AffineTransform& t, Size old);

    // Look.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color);
    bool clipsToBounds() const { return layer_->masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode) { contentMode_ = mode; }
    long tag() const { return tag_; }
    void setTag(long tag) { tag_ = tag; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    const std::shared_ptr<Layer>& layer() const { return layer_; }

    // Hierarchy.
    std::shared_ptr<View> superview() const;
    const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
    // Adds on top of the other subviews; a view already here moves to the top; a view in
    // another superview leaves it first.
    void addSubview(const std::shared_ptr<View>& view);
    void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<View>& view);
    void sendSubviewToBack(const std::shared_ptr<View>& view);
    bool isDescendantOfView(const View* view) const;
    // Depth first, the receiver included.
    std::shared_ptr<View> viewWithTag(long tag);
    // The window at the root of this view's tree, or nothing.
    std::shared_ptr<Window> window() const;
    virtual bool isWindow() const { return false; }

    // Layout.
    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view if marked, then its subviews, top-down.
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual Size sizeThatFits(Size size) const { return bounds_.size; }
    void sizeToFit();

    // Coordinates. A null view means the window of this view's tree (or its root view).
    Point convertPointToView(Point p, const View* view) const;
    Point convertPointFromView(Point p, const View* view) const;
    Rect convertRectToView(const Rect& r, const View* view) const;
    Rect convertRectFromView(const Rect& r, const View* view) const;

    // Touches.
    virtual std::shared_ptr<View> hitTest(Point p, const Event* event);
    virtual bool pointInside(Point p, const Event* event) const;
    Responder* nextResponder() const override;
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    virtual bool gestureRecognizerShouldBegin(const GestureRecognizer& recognizer) const { return true; }

    // Constraints installed on this view, in the order they were added.
    const std::vector<std::shared_ptr<LayoutConstraint>>& constraints() const { return constraints_; }
    void addConstraint(const std::shared_ptr<LayoutConstraint>& constraint);
    void removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint);

    // Animations.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    Completion completion = nullptr);
    static void animateWithDuration(double duration, double delay, AnimationOptions options,
                                    const std::function<void()>& animations, Completion completion = nullptr);
    // Runs the changes without recording animations, also inside an animation block.
    static void performWithoutAnimation(const std::function<void()>& changes);
    // The record of the running animation of a key path, or nothing.
    const Animation* animationForKey(const std::string& keyPath) const;
    const std::vector<Animation>& animations() const { return animations_; }
    void removeAllAnimations();
    // Presentation values at a time: the model value unless an animation runs then.
    double presentationAlpha(ns::Nanos now) const;
    Point presentationCenter(ns::Nanos now) const;
    Rect presentationBounds(ns::Nanos now) const;
    AffineTransform presentationTransform(ns::Nanos now) const;
    std::optional<Color> presentationBackgroundColor(ns::Nanos now) const;
    Rect presentationFrame(ns::Nanos now) const;
    // True when this view or any view below it has an animation that has not ended by now.
    bool hasRunningAnimations(ns::Nanos now) const;

    // Set by a view controller on its root view.
    ViewController* viewController() const { return viewController_; }

protected:
    // Records the change of an animatable property when an animation block is open.
    void recordAnimation(const char* keyPath, AnimatedValue from, AnimatedValue to);
    virtual void didMoveToSuperview() {}
    virtual void didMoveToWindow() {}
    virtual void willRemoveSubview(View* subview) {}

private:
    friend class ViewController;
    friend struct AnimationGroup;
    void syncLayer();
    void detachSubview(View* view);
    void notifyMovedToWindow();
    Point toSuperview(Point p) const;
    Point fromSuperview(Point p) const;
    const View* root() const;
    std::optional<AnimatedValue> presentationValue(const std::string& key, ns::Nanos now) const;
    void dropAnimationsOf(const AnimationGroup* group, int& dropped);

    Point center_;
    Rect bounds_;
    AffineTransform transform_;
    double alpha_ = 1;
    bool hidden_ = false;
    std::optional<Color> backgroundColor_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    long tag_ = 0;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = true;
    std::shared_ptr<Layer> layer_;
    View* superview_ = nullptr;  // the superview owns this view; it clears this when it goes
    std::vector<std::shared_ptr<View>> subviews_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    std::vector<Animation> animations_;
    std::vector<std::shared_ptr<LayoutConstraint>> constraints_;
    ViewController* viewController_ = nullptr;
};

}  // namespace ui
