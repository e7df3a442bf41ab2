/*
 * Tests for the QXUtility prompts: the rename prompt, the text prompt with a validator, and the
 * message alert. Each puts an alert view on the shared application. SetUp and TearDown reset the
 * shared application so that alerts from one test do not appear in another. The answer helper
 * types into the top alert, taps a button and drains the virtual main loop twice. The tests then
 * look at the visible alerts, the completion and validator calls, and the files in a temporary
 * directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QXUtility/QXUtility+Prompt.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class Prompts : public ::testing::Test {
protected:
    void SetUp() override { ui::Application::resetSharedApplication(); }
    void TearDown() override { ui::Application::resetSharedApplication(); }

    static std::vector<std::shared_ptr<ui::AlertView>> alerts() {
        return ui::Application::sharedApplication().visibleAlerts();
    }
    // The top alert is the last of the visible alerts, or null when none are shown.
    static std::shared_ptr<ui::AlertView> topAlert() { return alerts().empty() ? nullptr : alerts().back(); }

    // Types into the prompt on screen and taps one of its buttons; the queued work runs.
    void answer(const std::string& typed, long button) {
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        alert->textFieldAtIndex(0)->setText(typed);
        ASSERT_TRUE(alert->tapButtonAtIndex(button));
        // Drains twice, so that work queued during the first drain also runs before the checks.
        // One example is the error alert shown after the prompt has gone.
        main.drain();
        main.drain();
    }

    void touch(const std::string& name) { std::ofstream(dir.path() / name) << name; }

    // Error alerts have the title "Error", one "Okay" button and the default style.
    static void expectErrorAlert(const std::shared_ptr<ui::AlertView>& alert, const std::string& message) {
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Error");
        EXPECT_EQ(alert->message(), message);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Okay");
        EXPECT_EQ(alert->alertViewStyle(), ui::AlertViewStyle::Default);
    }

    testsupport::VirtualMainLoop main;
    testsupport::TempDir dir;
};

TEST_F(Prompts, renamePromptShowsTheNameWithoutItsExtension) {
    touch("clip.mp4");
    QXUtility::renameFileNameAtPath((dir.path() / "clip.mp4").string());
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Please input the new name");
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->alertViewStyle(), ui::AlertViewStyle::PlainTextInput);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Cancel");
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->firstOtherButtonIndex()), "OK");
    // The text field starts with the file name without its extension, "clip" for clip.mp4.
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "clip");
    EXPECT_EQ(alert->textFieldAtIndex(0)->clearButtonMode(), ui::TextFieldViewMode::WhileEditing);
}

TEST_F(Prompts, renameMovesTheFileOrReportsTheNameTakenAfterThePromptHasGone) {
    struct Case {
        const char* file;
        const char* typed;
        std::optional<std::string> expected;  // nothing: the rename fails
    };
    // A name typed without an extension keeps the old one, and a typed extension replaces it. A
    // file without an extension stays without one. "notes." still gets ".mp4" added, giving
    // "notes..mp4". The failing cases are a name already taken, the current name, a name leaving
    // the directory, and "..". All of them show the same error.
    const std::vector<Case> cases = {
        {"clip.mp4", "holiday", "holiday.mp4"},
        {"clip.mp4", "holiday.mov", "holiday.mov"},
        {"README", "notes", "notes"},
        {"clip.mp4", "notes.", "notes..mp4"},
        {"clip.mp4", "taken", std::nullopt},
        {"clip.mp4", "clip", std::nullopt},
        {"clip.mp4", "../escaped", std::nullopt},
        {"clip.mp4", "..", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " -> " + c.typed);
        // Each case starts from a new directory holding only the file to rename and taken.mp4.
        fs::remove_all(dir.path());
        fs::create_directories(dir.path());
        touch(c.file);
        touch("taken.mp4");
        const std::string path = (dir.path() / c.file).string();
        std::vector<std::string> completions;
        QXUtility::renameFileNameAtPath(path, [&](const std::string& p) { completions.push_back(p); });
        // Button 1 is the OK button, button 0 is Cancel.
        answer(c.typed, 1);
        if (c.expected) {
            EXPECT_EQ(completions, std::vector<std::string>{(dir.path() / *c.expected).string()});
            EXPECT_FALSE(fs::exists(path));
            EXPECT_TRUE(fs::exists(dir.path() / *c.expected));
            EXPECT_TRUE(alerts().empty());
        } else {
            EXPECT_TRUE(completions.empty());
            EXPECT_TRUE(fs::exists(path));
            EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escaped.mp4"));
            ASSERT_EQ(alerts().size(), 1u);
            expectErrorAlert(topAlert(), "File name taken. Please use a different name.");
            // Dismisses the error alert so that no alert is left for the next case.
            topAlert()->tapButtonAtIndex(0);
            main.drain();
        }
    }
}

TEST_F(Prompts, cancelAnswersNothing) {
    touch("clip.mp4");
    int completions = 0;
    int validations = 0;
    QXUtility::renameFileNameAtPath((dir.path() / "clip.mp4").string(), [&](const std::string&) { ++completions; });
    answer("holiday", 0);
    QXUtility::getInputWithPlaceholder("x", [&](const std::string&, std::optional<std::string>* message) {
        ++validations;
        *message = "never";
        return false;
    });
    // Cancel on either prompt calls neither the completion nor the validator, and leaves no alert.
    answer("y", 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(validations, 0);
    EXPECT_TRUE(fs::exists(dir.path() / "clip.mp4"));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(Prompts, textPromptShowsTheValidatorsRefusal) {
    struct Case {
        bool accept;
        std::optional<std::string> message;
        std::optional<std::string> alertText;  // nothing: no error alert
    };
    // A message is ignored when the input is accepted. A refusal with no message shows the default
    // text.
    const std::vector<Case> cases = {
        {true, std::nullopt, std::nullopt},
        {true, "ignored when accepted", std::nullopt},
        {false, "Too short", "Too short"},
        {false, std::nullopt, "The name taken. Please use a different name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alertText.value_or("accepted"));
        std::vector<std::string> seen;
        std::vector<std::optional<std::string>> messagesIn;
        QXUtility::getInputWithPlaceholder("start", [&](const std::string& text, std::optional<std::string>* message) {
            seen.push_back(text);
            messagesIn.push_back(*message);
            *message = c.message;
            return c.accept;
        });
        EXPECT_EQ(topAlert()->textFieldAtIndex(0)->text(), "start");
        answer("typed", 1);
        EXPECT_EQ(seen, std::vector<std::string>{"typed"});
        // The validator is called once, with the typed text and a message that starts out empty.
        EXPECT_EQ(messagesIn, std::vector<std::optional<std::string>>{std::nullopt});
        if (c.alertText) {
            ASSERT_EQ(alerts().size(), 1u);
            expectErrorAlert(topAlert(), *c.alertText);
            topAlert()->tapButtonAtIndex(0);
            main.drain();
        }
        EXPECT_TRUE(alerts().empty());
    }
}

TEST_F(Prompts, okStaysDisabledWhileTheFieldIsEmpty) {
    int validations = 0;
    QXUtility::getInputWithPlaceholder(std::nullopt, [&](const std::string&, std::optional<std::string>*) {
        ++validations;
        return true;
    });
    auto alert = topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "");
    // With an empty field, OK is disabled and tapping it returns false. One typed character
    // enables it, and the tap then reaches the validator once.
    EXPECT_FALSE(alert->isFirstOtherButtonEnabled());
    EXPECT_FALSE(alert->tapButtonAtIndex(1));
    alert->textFieldAtIndex(0)->setText("a");
    EXPECT_TRUE(alert->isFirstOtherButtonEnabled());
    EXPECT_TRUE(alert->tapButtonAtIndex(1));
    main.drain();
    EXPECT_EQ(validations, 1);
}

TEST_F(Prompts, messageAlertShowsAbsentTextsAsEmpty) {
    struct Case {
        std::optional<std::string> message, detail;
        std::string title, text;
    };
    // A missing title or message shows as an empty string. Unlike error alerts, the button here is
    // "OK".
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "", ""},
        {"Saved", "The clip is in your library.", "Saved", "The clip is in your library."},
        {"Only a title", std::nullopt, "Only a title", ""},
    };
    for (const auto& c : cases) {
        QXUtility::showMessage(c.message, c.detail);
        auto alert = topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.text);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "OK");
        alert->tapButtonAtIndex(0);
        main.drain();
        EXPECT_TRUE(alerts().empty());
    }
}

}  // namespace
