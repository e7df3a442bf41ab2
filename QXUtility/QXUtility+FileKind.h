#pragma once

#include <optional>
#include <string>
#include <vector>

// File kinds by extension (the text after the last dot, without the dot) and addresses from which
// downloads are refused. An absent argument is false in every test.
namespace QXUtility {

// The same list object on every call, made once on first use.
const std::vector<std::string>& validVideoFileExtensions();
const std::vector<std::string>& validAudioFileExtensions();
// A new list the caller may change: the video list, then the audio list.
std::vector<std::string> validMediaFileExtensions();

// Lower-cased (full Unicode) and compared with the lists.
bool isValidVideoFileExtension(const std::optional<std::string>& ext);
bool isValidAudioFileExtension(const std::optional<std::string>& ext);
bool isValidMediaFileExtension(const std::optional<std::string>& ext);
bool isTextFileExtension(const std::optional<std::string>& ext);
// Compared ignoring the case of ASCII letters only.
bool isWebFileExtension(const std::optional<std::string>& ext);
// "com", a text extension or a web extension.
bool isAsciiFileExtension(const std::optional<std::string>& ext);
// Exactly "zip", case included.
bool isZipFileExtension(const std::optional<std::string>& ext);
// Blanks and tabs trimmed from both ends; true when something is left and it is no web extension.
bool isDownloadableExtension(const std::optional<std::string>& ext);

// True when the address contains a refused domain, in any case.
bool isProhibitDownloadURL(const std::optional<std::string>& url);

}  // namespace QXUtility
