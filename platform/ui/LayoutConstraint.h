#pragma once

#include <memory>

namespace ui {

class View;

// Layout attributes, the phone's numbers (a signed integer on the phone too).
namespace LayoutAttribute {
constexpr long NotAnAttribute = 0;
constexpr long Left = 1;
constexpr long Right = 2;
constexpr long Top = 3;
constexpr long Bottom = 4;
constexpr long Leading = 5;
constexpr long Trailing = 6;
constexpr long Width = 7;
constexpr long Height = 8;
constexpr long CenterX = 9;
constexpr long CenterY = 10;
}  // namespace LayoutAttribute

// One relation "first.attribute = second.attribute + constant" as a record. The platform solves
// no layout from it: views keep the frames they are given, and callers read and adjust the
// constants.
class LayoutConstraint {
public:
    static std::shared_ptr<LayoutConstraint> constraintWithItem(const std::shared_ptr<View>& first, long firstAttribute,
                                                                const std::shared_ptr<View>& second,
                                                                long secondAttribute, double constant);

    std::shared_ptr<View> firstItem() const { return first_.lock(); }
    long firstAttribute() const { return firstAttribute_; }
    std::shared_ptr<View> secondItem() const { return second_.lock(); }
    long secondAttribute() const { return secondAttribute_; }
    double constant() const { return constant_; }
    void setConstant(double c) { constant_ = c; }

private:
    std::weak_ptr<View> first_;
    long firstAttribute_ = LayoutAttribute::NotAnAttribute;
    std::weak_ptr<View> second_;
    long secondAttribute_ = LayoutAttribute::NotAnAttribute;
    double constant_ = 0;
};

}  // namespace ui
