#pragma once

#include <string>
#include <string_view>

namespace ns {

// Path texts the way the phone's string type splits and joins them.

// "/a/b/" gives "b", "/" gives "/", "" gives "".
std::string lastPathComponent(std::string_view path);
// "/a/b" gives "/a", "/a" gives "/", "a" gives "", "/" stays "/".
std::string deletingLastPathComponent(std::string_view path);
// Joins with exactly one "/" between; an empty base gives the component alone.
std::string appendingPathComponent(std::string_view base, std::string_view component);

// True for a name that stays one entry inside its directory: not empty, not "." or "..", and
// without "/" or NUL. Names that come from outside pass this before they reach the file system.
bool isSafePathComponent(std::string_view name);

}  // namespace ns
