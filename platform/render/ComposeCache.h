#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace render {

// Who the process runs as, which libX11 asks before it keeps a cache.
struct ProcessIds {
    uid_t uid = 0;
    uid_t euid = 0;
    gid_t gid = 0;
    gid_t egid = 0;
    static ProcessIds current();
};

// libX11 parses the locale's compose table, half a megabyte read a character at a time, each
// time a program connects (some 10 ms here, on the way to the first frame), unless it may keep
// the parsed table: in ~/.compose-cache where that folder exists, else in the folder that
// XCOMPOSECACHE names. Where neither is there, this names a folder in the app's caches, private
// to the user, so that only the first start parses. Nothing is changed where the folder is named
// already, where ~/.compose-cache exists, or for root or a process not running as its own user,
// for which libX11 keeps no cache. Answers the folder it named. Before connecting, while the
// process has one thread (it sets an environment variable).
std::optional<std::string> useComposeCache(const ProcessIds& ids);

}  // namespace render
