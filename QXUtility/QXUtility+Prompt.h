#pragma once

#include <functional>
#include <optional>
#include <string>

// Quick questions and notices as modal alerts. Each returns at once; the answer arrives later
// on the main thread through the callbacks.
namespace QXUtility {

using RenameCompletion = std::function<void(const std::string& newPath)>;
// Answers true to accept the text; may set a refusal message, which starts absent.
using InputValidator = std::function<bool(const std::string& text, std::optional<std::string>* message)>;

// Asks for a new name and renames the file in its folder, never over an existing file. A name
// typed without an extension keeps the file's former one. The completion hears the new path;
// a failed rename shows an error alert once the prompt has gone.
void renameFileNameAtPath(const std::optional<std::string>& path, RenameCompletion complete = {});

// Asks for a text, starting from the given one, and hands it to the validator; a refusal shows
// the validator's message (or a fixed one) in an error alert. Without a validator nothing is asked.
void getInputWithPlaceholder(const std::optional<std::string>& text, InputValidator completeBlock);

// An alert titled with the message, the detail as its text and an "OK" button.
void showMessage(const std::optional<std::string>& message, const std::optional<std::string>& detail);

}  // namespace QXUtility
