#pragma once

#include "platform/foundation/URL.h"

// Operations the library adds to addresses.
namespace QXCategories {

// The text tests of the same name on the address's absolute text.
bool isCameraRollURL(const ns::URL& url);
bool isIPodLibraryURL(const ns::URL& url);
bool isLocalhostURL(const ns::URL& url);

// Marks the file or folder at a file address so that backups leave it out; false for an address
// that is not a file address, when nothing exists at its path, or when the mark cannot be set.
bool addSkipBackupAttribute(const ns::URL& url);

}  // namespace QXCategories
