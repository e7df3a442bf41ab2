/*
 * Checks how a text field turns inserted text, backward deletes and clear-button taps into edits.
 * It also checks the edit-changed and return handlers, secure display, and how a window routes
 * keyboard input to its single first responder. Some cases build a window and send it touches.
 * Those cases reset the shared application before and after so that no responder state leaks
 * between tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

using ui::TextField;
using ui::TextFieldViewMode;

TEST(TextFieldEditing, typesAtTheEndDeletesWholeCharactersAndKeepsLineBreaksOut) {
    auto field = TextField::create({0, 0, 200, 24});
    std::vector<std::string> changes;
    int returns = 0;
    field->setEditingChangedHandler([&](TextField& f) { changes.push_back(f.text()); });
    field->setReturnHandler([&](TextField&) { ++returns; });
    field->setText("ab");
    EXPECT_TRUE(changes.empty()) << "text set by code is no edit";

    field->insertText("c\xE4\xB8\xAD");  // "c中"
    field->deleteBackward();
    field->insertText("d\r\ne");
    field->insertText("\n");
    field->deleteBackward();
    field->deleteBackward();
    field->deleteBackward();
    field->deleteBackward();
    field->deleteBackward();
    field->deleteBackward();
    // Trace: "c中" adds one entry, and one delete removes the whole three-byte character. "d\r\ne"
    // arrives as "de" with the line break dropped, and the lone "\n" leaves no entry. Five deletes
    // then empty "abcde", and the sixth delete on the empty field records nothing, so eight
    // entries in all.
    EXPECT_EQ(changes, (std::vector<std::string>{"abc\xE4\xB8\xAD", "abc", "abcde", "abcd", "abc", "ab", "a", ""}));
    // Across the two inserts holding line breaks, the return handler runs only once.
    EXPECT_EQ(returns, 1);
}

TEST(TextFieldEditing, aSecureEntryShowsOneBulletPerCharacter) {
    auto field = TextField::create();
    field->setText("p\xC3\xA4ss");  // "päss"
    EXPECT_EQ(field->displayedText(), "p\xC3\xA4ss");
    field->setSecureTextEntry(true);
    // "päss" is five bytes but four characters, so the field shows four bullets and not five.
    EXPECT_EQ(field->displayedText(), "\u2022\u2022\u2022\u2022");
}

TEST(TextFieldEditing, theClearButtonShowsByItsModeWhileThereIsTextAndEmptiesTheField) {
    const struct {
        TextFieldViewMode mode;
        bool editing;
        bool shows;
    } cases[] = {
        {TextFieldViewMode::Never, true, false},        {TextFieldViewMode::WhileEditing, true, true},
        {TextFieldViewMode::WhileEditing, false, false}, {TextFieldViewMode::UnlessEditing, false, true},
        {TextFieldViewMode::UnlessEditing, true, false}, {TextFieldViewMode::Always, false, true},
    };
    for (const auto& c : cases) {
        auto field = TextField::create({0, 0, 200, 24});
        field->setClearButtonMode(c.mode);
        if (c.editing) field->becomeFirstResponder();
        // With no text even Always hides the button, so each case must set text before its
        // visibility is checked.
        EXPECT_FALSE(field->showsClearButton()) << "nothing to clear";
        field->setText("clip");
        EXPECT_EQ(field->showsClearButton(), c.shows) << static_cast<int>(c.mode) << " " << c.editing;
    }

    // Touch delivery and first-responder state go through the shared application, so it is reset
    // here and again at the end to keep other tests unaffected.
    ui::Application::resetSharedApplication();
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 100});
    auto field = TextField::create({10, 10, 200, 24});
    window->addSubview(field);
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setText("clip");
    field->becomeFirstResponder();
    int changes = 0;
    field->setEditingChangedHandler([&](TextField&) { ++changes; });
    const ui::Rect clear = field->clearButtonRect();
    // In a 200-point-wide field the button sits past the middle, so a touch at x = 20 lands on the
    // text and not on the button.
    EXPECT_GT(clear.minX(), 100);
    // The touch is converted from field coordinates into the window coordinates that
    // sendTouchBegan takes.
    const ui::Point onText = field->convertPointToView({20, 12}, nullptr);
    window->sendTouchBegan(onText);
    window->sendTouchEnded(onText);
    EXPECT_EQ(field->text(), "clip");
    const ui::Point onClear = field->convertPointToView({clear.midX(), clear.midY()}, nullptr);
    window->sendTouchBegan(onClear);
    window->sendTouchEnded(onClear);
    EXPECT_EQ(field->text(), "");
    // The clear tap is a user edit, so the change handler fires exactly once, unlike the setText
    // call above.
    EXPECT_EQ(changes, 1);
    ui::Application::resetSharedApplication();
}

TEST(TextFieldEditing, aWindowHasOneFirstResponderThatTheKeyboardReaches) {
    auto window = std::make_shared<ui::Window>(ui::Rect{0, 0, 320, 100});
    auto first = TextField::create({0, 0, 100, 24});
    auto second = TextField::create({0, 40, 100, 24});
    window->addSubview(first);
    window->addSubview(second);
    EXPECT_FALSE(window->firstResponder());
    // With no first responder the window reports that the text went undelivered.
    EXPECT_FALSE(window->sendText("x"));

    first->becomeFirstResponder();
    second->becomeFirstResponder();
    EXPECT_FALSE(first->isFirstResponder());
    // Taking first-responder status moves it away from the other field, so only one responder is
    // left in the window.
    EXPECT_EQ(window->firstResponder(), second);
    EXPECT_TRUE(window->sendText("x"));
    EXPECT_TRUE(window->sendDeleteBackward());
    EXPECT_TRUE(window->sendText("yz"));
    // "x" was inserted and deleted before "yz", so only "yz" remains.
    EXPECT_EQ(second->text(), "yz");
    EXPECT_EQ(first->text(), "");

    // A hidden field takes no keys.
    second->setHidden(true);
    EXPECT_FALSE(window->sendText("q"));
}

}  // namespace
