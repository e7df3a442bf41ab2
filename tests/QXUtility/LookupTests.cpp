/*
 * Tests three lookups: a video container view found under a player's view tree, depending on the
 * system version set through CLIPVORA_SYSTEM_VERSION, label text set with a fallback, and view
 * controllers created by identifier from an interface file registered with the shared application.
 * ScopedEnv sets the version for each scope only. The storyboard test resets the shared
 * application before and after, so its registered file reaches no other test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "QXUtility/Categories/Label+QXUtility.h"
#include "QXUtility/Categories/Storyboard+QXUtility.h"
#include "QXUtility/QXHack.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/VideoContainerView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/TestSupport.h"

namespace {

// A movie player stand-in: answers its view and counts how often it was asked.
struct MoviePlayer {
    std::shared_ptr<ui::View> root = std::make_shared<ui::View>();
    // Mutable so the const view() can count calls; a count of 0 shows the view tree was never
    // read.
    mutable int asked = 0;
    std::shared_ptr<ui::View> view() const {
        ++asked;
        return root;
    }
};

// Returns the child so calls can nest: addChild(addChild(a, b), c) builds a, then b under it, then
// c under b.
std::shared_ptr<ui::View> addChild(const std::shared_ptr<ui::View>& parent, std::shared_ptr<ui::View> child) {
    parent->addSubview(child);
    return child;
}

TEST(QXHack, otherSystemsDoNotLookAtTheView) {
    // On 6.1 and 9.0 the search gives null without asking the player for its view.
    for (const char* version : {"6.1", "9.0"}) {
        testsupport::ScopedEnv env{"CLIPVORA_SYSTEM_VERSION", std::string(version)};
        auto player = std::make_shared<MoviePlayer>();
        // The container sits at grandchild depth, the depth matched on 7.1, so only the version
        // keeps it from being found.
        addChild(addChild(player->root, std::make_shared<ui::View>()), std::make_shared<ui::VideoContainerView>());
        EXPECT_EQ(QXUtility::QXHack::getMPVideoContaninerView(player), nullptr) << version;
        EXPECT_EQ(player->asked, 0) << version;
    }
}

TEST(QXHack, findsOnlyGrandchildrenFirstInSubviewOrder) {
    testsupport::ScopedEnv env{"CLIPVORA_SYSTEM_VERSION", std::string("7.1")};
    auto player = std::make_shared<MoviePlayer>();
    const auto& root = player->root;
    // A container as a direct subview and one three levels down are not found.
    addChild(root, std::make_shared<ui::VideoContainerView>());
    auto first = addChild(root, std::make_shared<ui::View>());
    addChild(addChild(first, std::make_shared<ui::View>()), std::make_shared<ui::VideoContainerView>());
    // Neither the child-level container nor the one a level deeper matches, so the result is still
    // null.
    EXPECT_EQ(QXUtility::QXHack::getMPVideoContaninerView(player), nullptr);

    auto second = addChild(root, std::make_shared<ui::View>());
    auto earlier = addChild(second, std::make_shared<ui::VideoContainerView>());
    addChild(second, std::make_shared<ui::VideoContainerView>());
    // Of two grandchildren under the same child, the earlier subview is returned.
    EXPECT_EQ(QXUtility::QXHack::getMPVideoContaninerView(player), earlier);

    // A match under an earlier child wins over the one found before.
    auto fromFirst = addChild(first, std::make_shared<ui::VideoContainerView>());
    EXPECT_EQ(QXUtility::QXHack::getMPVideoContaninerView(player), fromFirst);
    // A null player also gives null.
    EXPECT_EQ(QXUtility::QXHack::getMPVideoContaninerView(std::shared_ptr<MoviePlayer>()), nullptr);
}

TEST(LabelCategory, emptyOrAbsentTextTakesTheDefault) {
    const struct {
        std::optional<std::string> text;
        std::optional<std::string> fallback;
        std::optional<std::string> shown;
    } cases[] = {
        {std::string(""), std::string("none"), std::string("none")},
        {std::nullopt, std::string("none"), std::string("none")},
        {std::nullopt, std::nullopt, std::nullopt},
        {std::string(" "), std::string("none"), std::string(" ")},
        {std::string("title"), std::nullopt, std::string("title")},
    };
    // Empty or absent text takes the fallback, a single space counts as text, and with both absent
    // the label ends with no text rather than keeping "old".
    for (const auto& c : cases) {
        ui::Label label;
        // The text starts as "old" so each case shows the label was overwritten.
        label.setText(std::string("old"));
        QXCategories::setText(label, c.text, c.fallback);
        EXPECT_EQ(label.text(), c.shown) << c.text.value_or("(null)");
    }
}

class Screen : public ui::ViewController {};

TEST(StoryboardCategory, controllersComeNewFromTheNamedFileByIdentifier) {
    // After a reset no interface file is registered, so both the main storyboard and ctrlFrom give
    // null.
    ui::Application::resetSharedApplication();
    EXPECT_EQ(QXCategories::main(), nullptr);
    EXPECT_EQ(QXUtility::ctrlFrom("Main", "sbid_initial_ctrl"), nullptr);

    int made = 0;
    ui::Application::sharedApplication().registerInterfaceFile(
        "Main", {{"sbid_initial_ctrl", [&] { ++made; return std::make_shared<Screen>(); }},
                 {"other", [] { return std::make_shared<ui::ViewController>(); }}});
    auto storyboard = QXCategories::main();
    ASSERT_TRUE(storyboard);
    auto a = QXCategories::initialController(*storyboard);
    auto b = QXCategories::initialController(*storyboard);
    ASSERT_TRUE(a && b);
    // Each call builds a new controller, and initialController uses the sbid_initial_ctrl entry,
    // as the Screen type shows; made counts those runs: two here and one through ctrlFrom below
    // make 3.
    EXPECT_NE(a, b);
    EXPECT_TRUE(dynamic_cast<Screen*>(a.get()));
    EXPECT_FALSE(dynamic_cast<Screen*>(QXCategories::controllerByID(*storyboard, "other").get()));
    EXPECT_EQ(QXCategories::controllerByID(*storyboard, "missing"), nullptr);
    EXPECT_TRUE(dynamic_cast<Screen*>(QXUtility::ctrlFrom("Main", "sbid_initial_ctrl").get()));
    EXPECT_EQ(QXUtility::ctrlFrom("Other", "sbid_initial_ctrl"), nullptr);
    EXPECT_EQ(made, 3);
    // Reset again so the registration does not reach later tests.
    ui::Application::resetSharedApplication();
}

}  // namespace
