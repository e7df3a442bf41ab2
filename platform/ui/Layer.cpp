/*
 * Implements layer geometry and the sublayer tree. For a layer owned by a view, each geometry
 * setter hands the value to that view and stores nothing here, while a free-standing layer stores
 * the value directly. The parent owns its sublayers through shared pointers in a vector, and each
 * child keeps a raw back pointer to it. insertSublayer, removeFromSuperlayer and the destructor
 * keep that pointer in step with the parent's list.
 */
#include "platform/ui/Layer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace ui {

Layer::~Layer() {
    // Children can outlive this layer through other references, so their back pointers are cleared
    // to stop them reaching a destroyed parent.
    for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
}

Rect Layer::frame() const {
    if (transform_.isIdentity()) {
        // With position (50, 30) and bounds 100 by 40, the frame is (0, 10, 100, 40).
        return {position_.x - bounds_.width() * 0.5, position_.y - bounds_.height() * 0.5, bounds_.width(), bounds_.height()};
    }
    // The bounds are centred on the origin before the transform is applied, so a rotation or scale
    // happens about the layer's centre; the resulting box is then moved to the position.
    const Rect local{-bounds_.width() * 0.5, -bounds_.height() * 0.5, bounds_.width(), bounds_.height()};
    return transform_.apply(local).offsetBy(position_.x, position_.y);
}

void Layer::setFrame(const Rect& frame) {
    if (owner_) {
        owner_->setFrame(frame);
        return;
    }
    // Only the bounds size changes; the bounds origin is kept.
    bounds_.size = View::boundsSizeForFrame(frame.size, transform_, bounds_.size);
    position_ = frame.center();
}

void Layer::setBounds(const Rect& bounds) {
    if (owner_) {
        owner_->setBounds(bounds);
        return;
    }
    bounds_ = bounds;
}

void Layer::setPosition(Point position) {
    if (owner_) {
        owner_->setCenter(position);
        return;
    }
    position_ = position;
}

void Layer::setAffineTransform(const AffineTransform& t) {
    if (owner_) {
        owner_->setTransform(t);
        return;
    }
    transform_ = t;
}

std::shared_ptr<Layer> Layer::superlayer() const {
    // Turns the raw back pointer into a shared reference, which needs the parent to be owned by a
    // shared_ptr.
    return superlayer_ ? superlayer_->shared_from_this() : nullptr;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    if (!layer || layer.get() == this) return;
    auto keep = layer;  // removing it from its old place may drop the last other reference
    // A layer that is already a sublayer here is removed first, so the index counts positions in
    // the list after removal.
    keep->removeFromSuperlayer();
    // An index past the end appends.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->superlayer_ = this;
}

void Layer::removeFromSuperlayer() {
    if (!superlayer_) return;
    Layer* parent = superlayer_;
    // The back pointer is cleared before the parent erases its reference, since that erase may
    // destroy this layer.
    superlayer_ = nullptr;
    parent->detachChild(this);
}

void Layer::detachChild(const Layer* child) {
    // Entries are matched by address, and every entry of that child is removed.
    std::erase_if(sublayers_, [child](const auto& l) { return l.get() == child; });
}

}  // namespace ui
