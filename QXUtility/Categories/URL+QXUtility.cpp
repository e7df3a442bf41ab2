#include "QXUtility/Categories/URL+QXUtility.h"

#include <sys/xattr.h>

#include "QXUtility/Categories/String+QXUtility.h"
#include "platform/foundation/FileManager.h"

namespace QXCategories {

namespace {

// The freedesktop.org attribute that backup tools read: "false" means leave the item out.
constexpr const char* kBackupAttribute = "user.xdg.robots.backup";

}  // namespace

bool isCameraRollURL(const ns::URL& url) { return isCameraRollURL(url.absoluteString()); }
bool isIPodLibraryURL(const ns::URL& url) { return isIPodLibraryURL(url.absoluteString()); }
bool isLocalhostURL(const ns::URL& url) { return isLocalhostURL(url.absoluteString()); }

bool addSkipBackupAttribute(const ns::URL& url) {
    // A web address's path names nothing on this machine.
    if (!url.isFileURL()) return false;
    const auto path = url.path();
    if (!ns::FileManager::fileExistsAtPath(path)) return false;
    static constexpr char kExcluded[] = "false";
    return setxattr(path.c_str(), kBackupAttribute, kExcluded, sizeof kExcluded - 1, 0) == 0;
}

}  // namespace QXCategories
