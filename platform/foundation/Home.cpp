/*
 * Finds the app's container directory from the environment and checks paths against it. location
 * only computes the path, directory also creates the standard subdirectories, and
 * resolvedPathInside resolves both the given path and the container before comparing them
 * component by component.
 */
#include "platform/foundation/Home.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "platform/foundation/FileManager.h"

namespace ns {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// HOME first, then the password database entry, then "/tmp" when neither gives a directory.
std::string userHome() {
    std::string home = env("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

// "/a/b//" becomes "/a/b"; a lone "/" is kept.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string Home::location() {
    if (std::string own = env("CLIPVORA_HOME"); !own.empty()) return withoutTrailingSlash(own);
    // XDG asks that a relative data directory be ignored.
    if (std::string xdg = env("XDG_DATA_HOME"); !xdg.empty() && xdg.front() == '/')
        return withoutTrailingSlash(xdg) + "/clipvora";
    return withoutTrailingSlash(userHome()) + "/.local/share/clipvora";
}

std::optional<std::string> Home::resolvedPathInside(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // canonical fails for a path that does not exist, so such paths give nothing.
    const fs::path real = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    const fs::path home = fs::canonical(location(), ec);
    if (ec) return std::nullopt;
    // Compared by components, so "/home/app-other" does not count as inside "/home/app".
    const auto [inHome, inReal] = std::mismatch(home.begin(), home.end(), real.begin(), real.end());
    // Every component of the container must begin the resolved path; the container itself
    // therefore counts as inside.
    if (inHome != home.end()) return std::nullopt;
    return real.string();
}

std::string Home::directory() {
    std::string home = location();
    for (const char* sub : {"/Documents", "/Library/Caches", "/Library/Preferences", "/tmp"})
        FileManager::createDirectoryAtPath(home + sub, true, 0700);
    return home;
}

}  // namespace ns
