/*
 * Checks the view tree rules that other code relies on. Adding a view moves it to its new
 * superview's top and takes it out of any old one, and a view cannot be added under its own
 * descendant. A superview link does not keep the parent alive. Tag lookup is depth-first from the
 * receiver. Hit testing skips hidden, nearly transparent or non-interactive views, and points
 * outside a superview's bounds. Layers are covered as well: sublayer insert order, exact-type
 * checks, and how a view's layer tracks its frame.
 */
#include <gtest/gtest.h>

#include "platform/ui/GradientLayer.h"
#include "platform/ui/Layer.h"
#include "platform/ui/PlayerLayer.h"
#include "platform/ui/View.h"

using ui::Point;
using ui::Rect;
using ui::View;

namespace {

// Builds a detached view with the given frame and tag; a tag of 0 is the default for views the
// test never looks up.
std::shared_ptr<View> make(Rect frame, long tag = 0) {
    auto v = View::initWithFrame(frame);
    v->setTag(tag);
    return v;
}

TEST(ViewHierarchy, addMovesToTopAndAcrossSuperviews) {
    auto a = make({}), b = make({}), other = make({});
    auto x = make({}, 1), y = make({}, 2);
    a->addSubview(x);
    a->addSubview(y);
    a->addSubview(x);  // already here: moves to the top
    ASSERT_EQ(a->subviews().size(), 2u);
    // Re-adding x reorders it without adding a duplicate entry, so the count stays at 2 and x ends
    // last, which is the topmost position.
    EXPECT_EQ(a->subviews().back(), x);

    b->addSubview(x);  // leaves a first
    EXPECT_EQ(a->subviews().size(), 1u);
    EXPECT_EQ(x->superview(), b);

    a->bringSubviewToFront(other);  // not a subview: nothing
    EXPECT_EQ(a->subviews().size(), 1u);
    other->removeFromSuperview();  // detached: nothing
    EXPECT_EQ(other->superview(), nullptr);

    // A view cannot become a subview of its own descendant.
    x->addSubview(b);
    EXPECT_EQ(b->superview(), nullptr);
}

TEST(ViewHierarchy, viewWithTagSearchesDepthFirstFromTheReceiver) {
    auto root = make({}, 7);
    auto left = make({}, 1), right = make({}, 2), deep = make({}, 2);
    root->addSubview(left);
    root->addSubview(right);
    left->addSubview(deep);
    EXPECT_EQ(root->viewWithTag(7), root);
    EXPECT_EQ(root->viewWithTag(2), deep);  // left's subtree comes before right
    EXPECT_EQ(root->viewWithTag(99), nullptr);
}

TEST(ViewHierarchy, subviewOutlivingItsSuperviewForgetsIt) {
    auto child = make({});
    {
        auto parent = make({});
        parent->addSubview(child);
    }
    // Once the parent goes out of scope the child's superview reads as null, so the back link does
    // not own the parent.
    EXPECT_EQ(child->superview(), nullptr);
}

struct HitCase {
    const char* name;
    std::function<void(View& child)> setup;
    Point point;
    bool hitsChild;
};

TEST(HitTesting, rulesPerCase) {
    const HitCase cases[] = {
        {"inside", [](View&) {}, {15, 15}, true},
        {"hidden", [](View& v) { v.setHidden(true); }, {15, 15}, false},
        {"alphaBelowOnePercent", [](View& v) { v.setAlpha(0.009); }, {15, 15}, false},
        {"alphaAtOnePercent", [](View& v) { v.setAlpha(0.01); }, {15, 15}, true},
        {"interactionOff", [](View& v) { v.setUserInteractionEnabled(false); }, {15, 15}, false},
        {"outsideBounds", [](View&) {}, {45, 45}, false},
    };
    // Each case builds a fresh root and child, so the setup from one case cannot carry over into
    // the next.
    for (const auto& c : cases) {
        auto root = make({0, 0, 100, 100});
        auto child = make({10, 10, 20, 20});
        root->addSubview(child);
        c.setup(*child);
        auto hit = root->hitTest(c.point, nullptr);
        EXPECT_EQ(hit == child, c.hitsChild) << c.name;
        // Every point here lies inside the root's 100x100 bounds, so when the child is skipped the
        // root itself is the hit.
        EXPECT_EQ(hit, c.hitsChild ? child : root) << c.name;
    }
}

TEST(HitTesting, topmostSubviewWinsAndSubviewsOutsideTheirSuperviewAreMissed) {
    auto root = make({0, 0, 100, 100});
    auto below = make({0, 0, 50, 50}), above = make({25, 25, 50, 50});
    root->addSubview(below);
    root->addSubview(above);
    // (30,30) lies in both squares, since below spans 0 to 50 and above spans 25 to 75, so the
    // later-added view wins until bringSubviewToFront reorders them.
    EXPECT_EQ(root->hitTest({30, 30}, nullptr), above);
    root->bringSubviewToFront(below);
    EXPECT_EQ(root->hitTest({30, 30}, nullptr), below);

    // A subview sticking out of its superview is not hit outside the superview's bounds.
    auto small = make({0, 0, 10, 10});
    root->addSubview(small);
    auto overhang = make({0, 0, 60, 60});
    small->addSubview(overhang);
    // (55,55) is inside overhang's 60x60 frame but outside small's 10x10 bounds, so the search
    // never enters small.
    EXPECT_NE(root->hitTest({55, 55}, nullptr), overhang);
}

class SubGradient : public ui::GradientLayer {};

TEST(Layers, exactKindTestAndOrderedSublayers) {
    auto view = make({0, 0, 100, 33});
    auto gradient = ui::GradientLayer::layer();
    auto sub = std::make_shared<SubGradient>();
    auto plain = ui::Layer::layer();
    view->layer()->addSublayer(plain);
    view->layer()->insertSublayer(gradient, 0);
    // After plain, inserting at 0 gives [gradient, plain]. Index 99 is past the end, so sub is
    // appended and the order becomes [gradient, plain, sub].
    view->layer()->insertSublayer(sub, 99);
    ASSERT_EQ(view->layer()->sublayers().size(), 3u);
    EXPECT_EQ(view->layer()->sublayers()[0], gradient);
    EXPECT_EQ(view->layer()->sublayers()[2], sub);

    EXPECT_TRUE(ui::isMemberOfClass<ui::GradientLayer>(gradient));
    // The check matches the exact type only: a subclass, a base-class layer and a null pointer all
    // fail it.
    EXPECT_FALSE(ui::isMemberOfClass<ui::GradientLayer>(sub));
    EXPECT_FALSE(ui::isMemberOfClass<ui::GradientLayer>(plain));
    EXPECT_FALSE(ui::isMemberOfClass<ui::GradientLayer>(std::shared_ptr<ui::Layer>()));
    EXPECT_TRUE(ui::isMemberOfClass<ui::PlayerLayer>(ui::PlayerLayer::playerLayerWithPlayer(nullptr)));

    gradient->removeFromSuperlayer();
    // A second removal of an already detached layer changes nothing and leaves two sublayers.
    gradient->removeFromSuperlayer();
    EXPECT_EQ(view->layer()->sublayers().size(), 2u);
    EXPECT_EQ(gradient->superlayer(), nullptr);
}

TEST(Layers, viewLayerMirrorsTheViewAndFreeLayersKeepTheirOwnGeometry) {
    auto view = make({10, 20, 320, 180});
    EXPECT_EQ(view->layer()->frame(), (Rect{10, 20, 320, 180}));
    // A view's layer bounds keep the frame's size with the origin at zero.
    EXPECT_EQ(view->layer()->bounds(), (Rect{0, 0, 320, 180}));
    view->layer()->setFrame({0, 0, 568, 320});  // through the layer moves the view
    EXPECT_EQ(view->frame(), (Rect{0, 0, 568, 320}));

    auto layer = ui::GradientLayer::layer();
    layer->setBounds({0, 0, 568, 33});
    layer->setFrame({0, 0, 568, 33});
    EXPECT_EQ(layer->frame(), (Rect{0, 0, 568, 33}));
    // Position is the frame's center, half of 568 by 33, which gives (284, 16.5).
    EXPECT_EQ(layer->position(), (Point{284, 16.5}));
}

}  // namespace
