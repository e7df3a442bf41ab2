/*
 * Checks the focus and layout helpers against views built on the platform UI layer. It covers
 * scaling a rectangle about its centre, finding the first focused view in a list, releasing focus
 * when a touch lands elsewhere, and styling a navigation bar by system version. The touch test
 * sends begin and end touches through a window, so a container view catches the event the helper
 * then inspects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "QXUtility/QXUtility+Focus.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

namespace {

using ui::Rect;

// Each case scales width and height by the factor and keeps the centre. For example, 100 by 50 at
// 0.5 gives 50 by 25, placed at (100 - 50) / 2 = 25 and (50 - 25) / 2 = 12.5.
TEST(RectAdjustByPercent, scalesAboutTheCentreInSinglePrecision) {
    const struct {
        Rect in;
        float percent;
        Rect out;
    } cases[] = {
        {{0, 0, 100, 50}, 0.5f, {25, 12.5, 50, 25}},
        {{0, 0, 100, 50}, 2.0f, {-50, -25, 200, 100}},
        {{10, 20, 200, 100}, 1.0f, {10, 20, 200, 100}},
        {{0, 0, 100, 50}, 0.9f, {5, 2.5, 90, 45}},
        // A negative factor would make a negative size: the null rectangle, not one at the origin.
        {{0, 0, 100, 50}, -1.0f, Rect::null()},
        {{10, 20, 200, 100}, -0.5f, Rect::null()},
        // A factor of 0 is a real rectangle of no size at the centre.
        {{0, 0, 100, 50}, 0.0f, {50, 25, 0, 0}},
        // No width: the height is scaled alone instead of dividing 0 by 0.
        {{0, 0, 0, 50}, 0.5f, {0, 12.5, 0, 25}},
    };
    for (const auto& c : cases) {
        const Rect r = QXUtility::rectAdjustByPercent(c.in, c.percent);
        EXPECT_EQ(r, c.out) << c.percent;
        // Null results must come exactly from the negative factors and from no other case.
        EXPECT_EQ(r.isNull(), c.percent < 0) << c.percent;
    }
}

TEST(FindFocusView, answersTheFirstFocusedListedViewButNotTheSkippedOne) {
    auto plain = std::make_shared<ui::View>();
    auto idle = ui::TextField::create();
    auto focused = ui::TextField::create();
    focused->becomeFirstResponder();
    auto parent = std::make_shared<ui::View>();
    auto nested = ui::TextField::create();
    nested->becomeFirstResponder();
    parent->addSubview(nested);

    const std::vector<std::shared_ptr<ui::View>> views = {plain, nullptr, idle, focused};
    // Null entries and views that are not focused are passed over. The second argument names a
    // view to skip, so skipping plain changes nothing, while skipping focused leaves no answer.
    EXPECT_EQ(QXUtility::findFocusViewOnViews(views, nullptr), focused);
    EXPECT_EQ(QXUtility::findFocusViewOnViews(views, plain), focused);
    EXPECT_EQ(QXUtility::findFocusViewOnViews(views, focused), nullptr);
    // Subviews of a listed view are not asked.
    EXPECT_EQ(QXUtility::findFocusViewOnViews({parent}, nullptr), nullptr);
}

// Keeps the event of the last touch that began on it or reached it from a subview.
class TouchCatcher : public ui::View {
public:
    using View::View;
    // Overrides only the touch start, keeping the event so the helper can be given it afterwards.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override { last = event; }
    std::optional<ui::Event> last;
};

TEST(ResignFocusWhileTouch, aTouchElsewhereReleasesTheFocusATouchOnTheFocusedViewKeepsIt) {
    const struct {
        const char* name;
        ui::Point touch;
        bool fieldFocused;
        bool fieldFocusedAfter;
    } cases[] = {
        {"onAnEmptyArea", {200, 200}, true, false},
        {"onAnotherField", {10, 110}, true, false},
        {"onTheFocusedField", {10, 10}, true, true},
        {"nothingFocused", {200, 200}, false, false},
    };
    for (const auto& c : cases) {
        // A fresh shared application per case keeps one case's focus state from leaking into the
        // next.
        ui::Application::resetSharedApplication();
        auto window = std::make_shared<ui::Window>(Rect{0, 0, 300, 300});
        window->makeKeyAndVisible();
        auto container = std::make_shared<TouchCatcher>(Rect{0, 0, 300, 300});
        // field spans the top left 100 by 40 and other sits 100 points lower. So (10, 10) hits
        // field, (10, 110) hits other and (200, 200) hits only the container.
        auto field = std::make_shared<ui::TextField>(Rect{0, 0, 100, 40});
        auto other = std::make_shared<ui::TextField>(Rect{0, 100, 100, 40});
        window->addSubview(container);
        container->addSubview(field);
        container->addSubview(other);
        if (c.fieldFocused) field->becomeFirstResponder();

        window->sendTouchBegan(c.touch);
        window->sendTouchEnded(c.touch);
        ASSERT_TRUE(container->last) << c.name;
        // Both text fields are listed, other first. Focus is kept only when the touch lands on the
        // view holding it, and other, never focused, must stay unfocused.
        QXUtility::resignFocusWhileTouch(*container->last, {other, field});

        EXPECT_EQ(field->isFirstResponder(), c.fieldFocusedAfter) << c.name;
        EXPECT_FALSE(other->isFirstResponder()) << c.name;
    }
    // An event without touches touches no view: the focus goes.
    auto field = ui::TextField::create();
    field->becomeFirstResponder();
    QXUtility::resignFocusWhileTouch(ui::Event(0), {field});
    EXPECT_FALSE(field->isFirstResponder());
}

TEST(CommSettingsForIOS7, colorsTheBarAndDropsItsPictureFromVersion7On) {
    const struct {
        const char* version;
        bool changed;
    } cases[] = {{"6.1", false}, {"7.0", true}, {"9.3", true}};
    for (const auto& c : cases) {
        // The system version is read from this environment variable, and the scoped guard restores
        // it after each case.
        testsupport::ScopedEnv env{"CLIPVORA_SYSTEM_VERSION", std::string(c.version)};
        auto screen = std::make_shared<ui::ViewController>();
        auto navigation = ui::NavigationController::initWithRootViewController(screen);
        const auto before = navigation->navigationBar()->backgroundColor();
        QXUtility::commSettingsForIOS7(screen);
        const auto& bar = navigation->navigationBar();
        // Below version 7 the bar keeps its colour and has no background image.
        if (!c.changed) {
            EXPECT_EQ(bar->backgroundColor(), before) << c.version;
            EXPECT_EQ(bar->backgroundImage(ui::BarMetrics::Default), nullptr) << c.version;
            continue;
        }
        // From 7 on, the bar gets one fixed colour and an empty background image in place of any
        // picture.
        ASSERT_TRUE(bar->backgroundColor()) << c.version;
        EXPECT_EQ(bar->backgroundColor()->argb(), 0xD2E9DBFCu) << c.version;
        ASSERT_TRUE(bar->backgroundImage(ui::BarMetrics::Default)) << c.version;
        EXPECT_TRUE(bar->backgroundImage(ui::BarMetrics::Default)->isEmpty()) << c.version;
    }
    // Outside a navigation stack nothing happens.
    testsupport::ScopedEnv env{"CLIPVORA_SYSTEM_VERSION", std::string("9.3")};
    // A controller without a navigation controller, and a null one, must both be accepted without
    // effect.
    QXUtility::commSettingsForIOS7(std::make_shared<ui::ViewController>());
    QXUtility::commSettingsForIOS7(nullptr);
}

}  // namespace
