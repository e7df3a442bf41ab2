#pragma once

#include <optional>
#include <string>

namespace ns {

// The deployment's settings (hosts and endpoints): Settings.plist in the main bundle, each key
// overridable by the environment variable CLIPVORA_<KEY>, so tests point everything at loopback.
class Settings {
public:
    // The environment's value when the variable is set, else the file's text, else nothing.
    static std::optional<std::string> stringForKey(const std::string& key);

    // The phone's system version text: CLIPVORA_SYSTEM_VERSION, default "9.3".
    static std::string systemVersion();
};

}  // namespace ns
