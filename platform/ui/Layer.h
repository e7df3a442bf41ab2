#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace ui {

class View;

// The outline of a rectangle with rounded corners, in the coordinates of the layer that draws it.
struct RoundedRectPath {
    Rect rect;
    double cornerRadius = 0;
    friend bool operator==(const RoundedRectPath&, const RoundedRectPath&) = default;
};

// A layer: geometry (bounds, position at its centre, an affine transform), ordered sublayers
// and the look the renderer draws (background, corner radius, border, clipping). Every view
// owns one; its geometry then mirrors the view's. Layers added to a view's layer are drawn
// in the view's bounds coordinates, below the view's subviews.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    static std::shared_ptr<Layer> layer() { return std::make_shared<Layer>(); }

    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // The bounding box of the transformed bounds, around the position.
    Rect frame() const;
    // Keeps the transform: sets the position to the rectangle's centre and the bounds size
    // to the size whose transformed box is the rectangle (see View::setFrame).
    void setFrame(const Rect& frame);
    Rect bounds() const { return bounds_; }
    void setBounds(const Rect& bounds);
    Point position() const { return position_; }
    void setPosition(Point position);
    AffineTransform affineTransform() const { return transform_; }
    void setAffineTransform(const AffineTransform& t);

    std::shared_ptr<Layer> superlayer() const;
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(const std::shared_ptr<Layer>& layer);
    // Index past the end appends.
    void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
    void removeFromSuperlayer();

    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double r) { cornerRadius_ = r; }
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double w) { borderWidth_ = w; }
    Color borderColor() const { return borderColor_; }
    void setBorderColor(const Color& c) { borderColor_ = c; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool m) { masksToBounds_ = m; }
    std::optional<Color> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> c) { backgroundColor_ = c; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool h) { hidden_ = h; }
    double opacity() const { return opacity_; }
    void setOpacity(double o) { opacity_ = o; }
    // The outline a shadow would take, in the layer's bounds coordinates. Layers here cast no
    // shadow (the phone's shadow is transparent until given an opacity), so it is kept, not drawn.
    const std::optional<RoundedRectPath>& shadowPath() const { return shadowPath_; }
    void setShadowPath(std::optional<RoundedRectPath> path) { shadowPath_ = std::move(path); }

    // Explicit animations (a basic animation, or each member of a group) as records that the
    // renderer reads; they change no model value, and nothing runs when they end.
    void addAnimation(const Animation& animation) { animations_.push_back(animation); }
    const std::vector<Animation>& animations() const { return animations_; }
    void removeAllAnimations() { animations_.clear(); }

    // What is on screen at `now`: the value of the last explicit animation of the key path
    // that still runs, else the model value. "opacity" animates the opacity; "transform" and
    // "transform.scale" stand for the whole transform while they run (a number as "transform.scale"
    // scales both axes). Records of another value kind are ignored.
    double presentationOpacity(ns::Nanos now) const;
    AffineTransform presentationTransform(ns::Nanos now) const;
    // Whether an explicit animation of this layer (not its sublayers) is still running at now.
    bool hasRunningAnimations(ns::Nanos now) const;

    // The view whose layer this is, or nothing for a free-standing layer.
    View* owningView() const { return owner_; }

private:
    friend class View;
    void detachChild(const Layer* child);

    Rect bounds_;
    Point position_;
    AffineTransform transform_;
    Layer* superlayer_ = nullptr;  // cleared by the superlayer when it goes
    std::vector<std::shared_ptr<Layer>> sublayers_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    Color borderColor_ = Color::blackColor();
    bool masksToBounds_ = false;
    std::optional<Color> backgroundColor_;
    bool hidden_ = false;
    double opacity_ = 1;
    std::optional<RoundedRectPath> shadowPath_;
    std::vector<Animation> animations_;
    View* owner_ = nullptr;  // set and cleared by the owning view
};

// The exact-kind test (isMemberOfClass:): true only when the object's dynamic type is T
// itself, not a subclass of it.
template <class T, class U>
bool isMemberOfClass(const U* object) {
    return object != nullptr && typeid(*object) == typeid(T);
}
template <class T, class U>
bool isMemberOfClass(const std::shared_ptr<U>& object) {
    return isMemberOfClass<T>(object.get());
}

}  // namespace ui
