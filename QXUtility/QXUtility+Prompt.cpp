/*
 * Shows modal alerts. Rename and free-text input follow one pattern: the tap callback acts only on
 * "OK" and posts the work to the main queue. That work writes its outcome into state shared with
 * the did-dismiss callback, which then shows an error alert when the outcome was a failure.
 * Messages are plain alerts with no callbacks.
 */
#include "QXUtility/QXUtility+Prompt.h"

#include <memory>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PathComponents.h"
#include "platform/ui/AlertViewBlocks.h"

namespace QXUtility {

namespace {

constexpr const char* kPromptTitle = "Please input the new name";
// Shown after any failed rename, whatever made the move fail.
constexpr const char* kNameTakenMessage = "File name taken. Please use a different name.";
// Used when the validator refuses without setting a message.
constexpr const char* kRefusedMessage = "The name taken. Please use a different name.";

// The text after the last "." of the last path component, or nothing when there is no dot.
std::optional<std::string> pathExtension(const std::string& path) {
    // Only the last component is searched, so a dot in a folder name does not count.
    const std::string name = ns::lastPathComponent(path);
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    // For "name." the result is empty, and callers turn that into absent with nonEmpty; ".profile"
    // gives "profile".
    return name.substr(dot + 1);
}

std::string deletingPathExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    // Removes only the last extension: "a.tar.gz" becomes "a.tar".
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::optional<std::string> nonEmpty(std::optional<std::string> s) {
    // An empty extension counts as none, so "clip." is treated as having no extension.
    if (s && s->empty()) return std::nullopt;
    return s;
}

void showError(const std::string& message) {
    ui::AlertView::initWithTitle("Error", message, {}, "Okay")->show();
}

// A text prompt with "Cancel" and "OK"; "OK" is enabled while the field holds a character.
std::shared_ptr<ui::AlertView> showTextPrompt(const std::string& text, ui::AlertView::ButtonCallback onTap) {
    auto alert = ui::showAlertWithTitle(kPromptTitle, "", ui::AlertViewStyle::PlainTextInput, "Cancel", {"OK"},
                                        std::move(onTap));
    auto field = alert->textFieldAtIndex(0);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setText(text);
    // Asked again as the field changes, so "OK" is disabled while the field is empty.
    alert->setShouldEnableFirstOtherButtonCallback([](ui::AlertView& a) {
        auto f = a.textFieldAtIndex(0);
        return f && !f->text().empty();
    });
    return alert;
}

// The typed name replaces the last component; it must stay one entry of the same folder.
bool renameFile(const std::string& path, const std::string& typed, const std::optional<std::string>& formerExtension,
                std::string& newPath) {
    // A typed text that fails the component check returns false before any path is built or any
    // file is moved.
    if (!ns::isSafePathComponent(typed)) return false;
    newPath = ns::appendingPathComponent(ns::deletingLastPathComponent(path), typed);
    // For "/d/a.mov", typing "b" gives "/d/b.mov" and typing "b.txt" keeps ".txt".
    if (!nonEmpty(pathExtension(newPath)) && formerExtension) newPath += "." + *formerExtension;
    return ns::FileManager::moveItemAtPath(path, newPath);
}

}  // namespace

void renameFileNameAtPath(const std::optional<std::string>& path, RenameCompletion complete) {
    // With no path, no prompt is shown and the completion is never called.
    if (!path) return;
    const auto formerExtension = nonEmpty(pathExtension(*path));
    // Starts true, so a cancel, which runs no rename, shows no error at dismissal; each call gets
    // its own flag.
    auto succeeded = std::make_shared<bool>(true);
    auto onTap = [path = *path, formerExtension, complete, succeeded](ui::AlertView& alert, long index) {
        // Only "OK" acts; "Cancel" leaves the flag as it is.
        if (index != alert.firstOtherButtonIndex()) return;
        // The rename runs on the main queue before the dismissal is reported, so the
        // did-dismiss callback sees its result.
        ns::dispatch::mainAsync([path, formerExtension, complete, succeeded, keep = alert.shared_from_this()] {
            // The captured alert pointer keeps the alert alive until this block has read its
            // field.
            std::string newPath;
            *succeeded = renameFile(path, keep->textFieldAtIndex(0)->text(), formerExtension, newPath);
            // The completion is called only after a successful move, and only when one was given.
            if (*succeeded && complete) complete(newPath);
        });
    };
    // The field starts with the name without its extension: "clip.mov" shows "clip".
    auto alert = showTextPrompt(deletingPathExtension(ns::lastPathComponent(*path)), std::move(onTap));
    alert->setDidDismissCallback([succeeded](ui::AlertView&, long) {
        if (!*succeeded) showError(kNameTakenMessage);
    });
}

void getInputWithPlaceholder(const std::optional<std::string>& text, InputValidator completeBlock) {
    // Without a validator there is nothing to answer to, so no alert is shown.
    if (!completeBlock) return;
    struct Answer {
        // Starts accepted, so a cancel shows no error.
        bool accepted = true;
        std::optional<std::string> message;
    };
    auto answer = std::make_shared<Answer>();
    auto onTap = [validator = std::move(completeBlock), answer](ui::AlertView& alert, long index) {
        if (index != alert.firstOtherButtonIndex()) return;
        ns::dispatch::mainAsync([validator, answer, keep = alert.shared_from_this()] {
            // The validator starts from the stored message, which is absent for a fresh prompt.
            std::optional<std::string> message = answer->message;
            const bool accepted = validator(keep->textFieldAtIndex(0)->text(), &message);
            // Stored for the did-dismiss callback, which reads it after this block has run.
            answer->message = std::move(message);
            answer->accepted = accepted;
        });
    };
    auto alert = showTextPrompt(text.value_or(std::string()), std::move(onTap));
    alert->setDidDismissCallback([answer](ui::AlertView&, long) {
        // A refusal with no message from the validator falls back to the fixed text.
        if (!answer->accepted) showError(answer->message.value_or(kRefusedMessage));
    });
}

void showMessage(const std::optional<std::string>& message, const std::optional<std::string>& detail) {
    // An absent message or detail gives an empty title or empty text.
    ui::AlertView::initWithTitle(message.value_or(std::string()), detail.value_or(std::string()), {}, "OK")->show();
}

}  // namespace QXUtility
