/*
 * Path string helpers that never touch the file system. Trailing slashes are trimmed before the
 * last component is looked at, and a root path stays "/".
 */
#include "platform/foundation/PathComponents.h"

namespace ns {

namespace {

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    // "///" trims to "/" and answers "/".
    if (path == "/") return "/";
    auto slash = path.find_last_of('/');
    // "a/b/" gives "b"; a name without a slash is returned whole.
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path) {
    path = withoutTrailingSlashes(path);
    if (path == "/") return "/";
    auto slash = path.find_last_of('/');
    // A bare name such as "file" has no parent and gives "".
    if (slash == std::string_view::npos) return "";
    if (slash == 0) return "/";
    // For "/a//b", the slash is at 3, and the prefix "/a/" trims to "/a".
    return std::string(withoutTrailingSlashes(path.substr(0, slash)));
}

std::string appendingPathComponent(std::string_view base, std::string_view component) {
    // An empty base returns the component unchanged, leading slashes included.
    if (base.empty()) return std::string(component);
    std::string out(base);
    if (out.back() != '/') out += '/';
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    return out + std::string(component);
}

// Rejects empty, ".", "..", any '/' and any NUL, so the name can only denote one entry within a
// single directory.
bool isSafePathComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

}  // namespace ns
