/*
 * Creates constraint records and keeps each view's list of them. constraintWithItem only stores
 * the given values. The items are held weakly, so a constraint keeps no view alive, and firstItem
 * or secondItem returns null once its view has gone.
 */
#include "platform/ui/LayoutConstraint.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace ui {

std::shared_ptr<LayoutConstraint> LayoutConstraint::constraintWithItem(const std::shared_ptr<View>& first,
                                                                       long firstAttribute,
                                                                       const std::shared_ptr<View>& second,
                                                                       long secondAttribute, double constant) {
    auto c = std::make_shared<LayoutConstraint>();
    c->first_ = first;
    c->firstAttribute_ = firstAttribute;
    c->second_ = second;
    c->secondAttribute_ = secondAttribute;
    c->constant_ = constant;
    return c;
}

void View::addConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    if (!constraint) return;
    // A null constraint, or the same object added twice, is ignored, so each constraint appears at
    // most once.
    if (std::find(constraints_.begin(), constraints_.end(), constraint) != constraints_.end()) return;
    constraints_.push_back(constraint);
}

void View::removeConstraint(const std::shared_ptr<LayoutConstraint>& constraint) {
    // Removing a constraint that is not in the list does nothing.
    std::erase(constraints_, constraint);
}

}  // namespace ui
