/*
 * Implements the view tree. Geometry is kept as centre, bounds and transform, and each change is
 * copied into the backing layer and offered to the animation recorder. Subviews are owned through
 * shared pointers, while each child holds a raw pointer back to its parent. The moves
 * insertSubview and removeFromSuperview hold a reference to the moving view while it is detached,
 * fix the back pointer, and then fire didMoveToSuperview and, when the root changes,
 * didMoveToWindow down the moved subtree. The remaining methods convert points between views, find
 * the touched view, and attach gesture recognizers.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

// The frame's origin is dropped: bounds start at zero and the frame's centre becomes the position.
// For example, frame {10,20,100,50} gives bounds {0,0,100,50} and centre (60,45).
View::View(const Rect& frame) : layer_(std::make_shared<Layer>()) {
    layer_->owner_ = this;
    bounds_ = {0, 0, frame.width(), frame.height()};
    center_ = frame.center();
    syncLayer();
}

// Children outlive their parent only if someone else still holds them, so their back pointers are
// cleared here to avoid leaving them dangling.
View::~View() {
    layer_->owner_ = nullptr;
    for (auto& sub : subviews_) sub->superview_ = nullptr;
    if (viewController_) viewController_->viewDestroyed(this);
}

// Only bounds, position and transform reach the layer; alpha and background colour stay on the
// view.
void View::syncLayer() {
    layer_->bounds_ = bounds_;
    layer_->position_ = center_;
    layer_->transform_ = transform_;
}

// This reads the layer, which syncLayer keeps in step with every geometry setter.
Rect View::frame() const { return layer_->frame(); }

Size View::boundsSizeForFrame(Size f, const AffineTransform& t, Size old) {
    // The box of a w x h rectangle under t is (|a| w + |c| h) x (|b| w + |d| h); solve for w, h.
    const double a = std::abs(t.a), b = std::abs(t.b), c = std::abs(t.c), d = std::abs(t.d);
    const double det = a * d - c * b;
    // A zero determinant happens when the axes are mixed evenly. For example, at a 45° rotation
    // a=b=c=d≈0.707, so det=0 and the old size is kept.
    if (det == 0 || !std::isfinite(det)) return old;
    // For a scale of 2 (a=d=2), w = 2·fw/4 = fw/2. For a quarter turn (|b|=|c|=1, a=d=0), det=-1,
    // so w=fh and h=fw: the sides swap.
    return {(d * f.width - c * f.height) / det, (a * f.height - b * f.width) / det};
}

void View::setFrame(const Rect& frame) {
    Rect b = bounds_;
    // The origin of the bounds is kept and only the size changes.
    b.size = transform_.isIdentity() ? frame.size : boundsSizeForFrame(frame.size, transform_, bounds_.size);
    setCenter(frame.center());
    // The centre is set before the bounds, so the two animation records carry the final centre.
    setBounds(b);
}

void View::setBounds(const Rect& bounds) {
    // An unchanged value records no animation and does not mark layout.
    if (bounds == bounds_) return;
    recordAnimation("bounds", bounds_, bounds);
    // Only a size change needs relayout; moving the bounds origin scrolls the content without
    // changing its layout.
    if (bounds.size != bounds_.size) setNeedsLayout();
    bounds_ = bounds;
    syncLayer();
}

void View::setCenter(Point center) {
    if (center == center_) return;
    recordAnimation("center", center_, center);
    center_ = center;
    syncLayer();
}

void View::setTransform(const AffineTransform& t) {
    // Unlike bounds and centre, this records a change even when the transform is equal to the
    // current one.
    recordAnimation("transform", transform_, t);
    transform_ = t;
    syncLayer();
}

void View::setAlpha(double alpha) {
    recordAnimation("alpha", alpha_, alpha);
    alpha_ = alpha;
}

void View::setBackgroundColor(std::optional<Color> color) {
    // A missing colour is animated as clear, so fading to or from no colour works.
    recordAnimation("backgroundColor", backgroundColor_.value_or(Color::clearColor()),
                    color.value_or(Color::clearColor()));
    backgroundColor_ = color;
}

std::shared_ptr<View> View::superview() const {
    return superview_ ? superview_->shared_from_this() : nullptr;
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
    // The call is refused if the view is this view or one of its ancestors (isDescendantOfView
    // walks up from this view), because either would make a cycle.
    if (!view || view.get() == this || isDescendantOfView(view.get())) return;
    // This copy keeps the view alive while the old parent drops its shared pointer. The argument
    // may even refer to an element of that parent's vector.
    auto keep = view;
    // The root is compared before detaching, because afterwards the view is its own root.
    const bool windowChanges = keep->root() != root();
    if (keep->superview_ == this) {
        // Reordering inside the same parent skips willRemoveSubview.
        detachSubview(keep.get());
    } else if (keep->superview_) {
        keep->superview_->willRemoveSubview(keep.get());
        keep->superview_->detachSubview(keep.get());
    }
    // The index is clamped after detaching, so it counts only the remaining subviews.
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superview_ = this;
    setNeedsLayout();
    // This hook also runs when the view is only reordered within the same parent.
    keep->didMoveToSuperview();
    if (windowChanges) keep->notifyMovedToWindow();
}

void View::removeFromSuperview() {
    if (!superview_) return;
    // The parent's vector may have held the last owner, so this keeps this view alive until the
    // hooks below have run.
    auto keep = shared_from_this();
    View* parent = superview_;
    parent->willRemoveSubview(this);
    parent->detachSubview(this);
    superview_ = nullptr;
    didMoveToSuperview();
    // This is always sent on removal, since the detached view is now its own root.
    notifyMovedToWindow();
}

void View::notifyMovedToWindow() {
    didMoveToWindow();
    // The loop iterates over a copy, so a hook may add or remove subviews safely.
    for (auto& sub : std::vector(subviews_)) sub->notifyMovedToWindow();
}

void View::detachSubview(View* view) {
    // This removes every entry for the view but leaves its superview_ alone; callers reset or
    // reassign it.
    std::erase_if(subviews_, [view](const auto& v) { return v.get() == view; });
}

// Reordering marks no layout and fires no hooks. A view that is not a subview of this one is
// ignored.
void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
    if (!view || view->superview_ != this) return;
    auto keep = view;
    detachSubview(keep.get());
    subviews_.push_back(keep);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
    if (!view || view->superview_ != this) return;
    auto keep = view;
    detachSubview(keep.get());
    subviews_.insert(subviews_.begin(), keep);
}

bool View::isDescendantOfView(const View* view) const {
    for (const View* v = this; v; v = v->superview_) {
        if (v == view) return true;
    }
    return false;
}

// The search is pre-order and returns the first match. Because the default tag is 0, searching for
// 0 returns this view when it is untagged.
std::shared_ptr<View> View::viewWithTag(long tag) {
    if (tag_ == tag) return shared_from_this();
    for (auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) return found;
    }
    return nullptr;
}

const View* View::root() const {
    const View* v = this;
    while (v->superview_) v = v->superview_;
    return v;
}

std::shared_ptr<Window> View::window() const {
    const View* r = root();
    if (!r->isWindow()) return nullptr;
    // The const_cast is needed because shared_from_this on a const view yields a pointer to const.
    // The cast to Window relies on isWindow answering true only for windows.
    return std::static_pointer_cast<Window>(const_cast<View*>(r)->shared_from_this());
}

void View::layoutIfNeeded() {
    if (needsLayout_) {
        // The flag is cleared before layoutSubviews, so a layoutSubviews that marks the view again
        // leaves it marked for the next pass.
        needsLayout_ = false;
        layoutSubviews();
    }
    // Every subview is visited, marked or not, over a copy because layout may change the list.
    for (auto& sub : std::vector(subviews_)) sub->layoutIfNeeded();
}

void View::sizeToFit() {
    // With the default sizeThatFits, this returns the current size and leaves the frame as it is.
    const Size s = sizeThatFits(bounds_.size);
    Rect f = frame();
    // The frame's top-left corner stays put and the centre moves to fit the new size.
    f.size = s;
    setFrame(f);
}

// A point in the bounds coordinates maps into the superview's coordinates around the centre:
// p' = center + T (p - boundsCentre).
Point View::toSuperview(Point p) const {
    // For example, bounds {0,0,100,50}, centre (200,100) and the identity transform send p=(0,0)
    // to rel (-50,-25), giving (150,75).
    const Point rel{p.x - bounds_.midX(), p.y - bounds_.midY()};
    const Point t = transform_.apply(rel);
    return {center_.x + t.x, center_.y + t.y};
}

Point View::fromSuperview(Point p) const {
    // This inverts toSuperview: the centre is removed, the inverse transform is applied, and the
    // bounds centre is added back.
    const Point rel = transform_.inverted().apply(Point{p.x - center_.x, p.y - center_.y});
    return {rel.x + bounds_.midX(), rel.y + bounds_.midY()};
}

Point View::convertPointToView(Point p, const View* view) const {
    // Up to the common space above the root (the screen for a window), then down to `view`.
    const View* r = root();
    if (!view) view = r;
    // The walk includes the root's own step into the space above it, so views in separate trees
    // still meet there.
    for (const View* v = this; v; v = v->superview_) p = v->toSuperview(p);
    std::vector<const View*> chain;
    for (const View* v = view; v; v = v->superview_) chain.push_back(v);
    // The path is descended from the target's root down to the target.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) p = (*it)->fromSuperview(p);
    return p;
}

Point View::convertPointFromView(Point p, const View* view) const {
    if (!view) view = root();
    // The call runs as the reverse conversion from the other view to this one.
    return view->convertPointToView(p, this);
}

Rect View::convertRectToView(const Rect& r, const View* view) const {
    const Point pts[4] = {convertPointToView({r.minX(), r.minY()}, view), convertPointToView({r.maxX(), r.minY()}, view),
                          convertPointToView({r.minX(), r.maxY()}, view), convertPointToView({r.maxX(), r.maxY()}, view)};
    // Each of the four corners is converted and then boxed, so under rotation the result is larger
    // than the rectangle itself.
    return Rect::boundingBox(pts);
}

Rect View::convertRectFromView(const Rect& r, const View* view) const {
    if (!view) view = root();
    return view->convertRectToView(r, this);
}

bool View::pointInside(Point p, const Event*) const { return bounds_.contains(p); }

std::shared_ptr<View> View::hitTest(Point p, const Event* event) {
    // p is in this view's bounds coordinates. A view with alpha below 0.01 counts as invisible.
    // Because pointInside is checked first, parts of subviews lying outside these bounds can never
    // be hit.
    if (hidden_ || !userInteractionEnabled_ || alpha_ < 0.01 || !pointInside(p, event)) return nullptr;
    // The subviews are tried in reverse order, so the frontmost (last added) child wins.
    for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
        if (auto hit = (*it)->hitTest((*it)->fromSuperview(p), event)) return hit;
    }
    return shared_from_this();
}

Responder* View::nextResponder() const {
    // The owning controller comes before the superview in the responder chain.
    if (viewController_) return viewController_;
    return superview_;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    if (!recognizer) return;
    // A recognizer attached to another view is moved here and is not shared.
    if (auto old = recognizer->view(); old && old.get() != this) old->removeGestureRecognizer(recognizer);
    if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) return;
    recognizers_.push_back(recognizer);
    // The view is held weakly, which requires this view to be owned by a shared pointer.
    recognizer->setView(weak_from_this());
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    auto it = std::find(recognizers_.begin(), recognizers_.end(), recognizer);
    if (it == recognizers_.end()) return;
    recognizers_.erase(it);
    recognizer->setView({});
}

}  // namespace ui
