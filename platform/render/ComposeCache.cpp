#include "platform/render/ComposeCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/foundation/Home.h"

namespace render {

namespace {

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ProcessIds ProcessIds::current() { return {getuid(), geteuid(), getgid(), getegid()}; }

std::optional<std::string> useComposeCache(const ProcessIds& ids) {
    if (ids.euid == 0 || ids.uid != ids.euid || ids.gid != ids.egid) return std::nullopt;
    if (const char* named = std::getenv("XCOMPOSECACHE"); named && *named) return std::nullopt;
    if (const char* home = std::getenv("HOME"); home && *home && isDirectory(std::string(home) + "/.compose-cache")) {
        return std::nullopt;
    }
    // libX11 takes the folder only if it is the user's and nobody else may write to it (and
    // checks that itself).
    const std::string folder = ns::Home::directory() + "/Library/Caches/compose";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    if (!isDirectory(folder)) return std::nullopt;
    setenv("XCOMPOSECACHE", folder.c_str(), 0);
    return folder;
}

}  // namespace render
