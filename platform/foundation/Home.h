#pragma once

#include <optional>
#include <string>

namespace ns {

// The app's home container: CLIPVORA_HOME when set, else $XDG_DATA_HOME/clipvora, else
// ~/.local/share/clipvora. It is read anew on every call, so a test that points CLIPVORA_HOME at
// a temporary directory gets a fresh container.
class Home {
public:
    // The container path without a trailing "/", with Documents, Library/Caches,
    // Library/Preferences and tmp created inside it.
    static std::string directory();
    // The same path, nothing created.
    static std::string location();
    // The path with its links and "." and ".." resolved, when it names something that exists
    // inside the container; nothing for any other path.
    static std::optional<std::string> resolvedPathInside(const std::string& path);
};

}  // namespace ns
