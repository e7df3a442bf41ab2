#pragma once

#include <filesystem>
#include <string>

#include "tools/feedserver/ClipSet.h"

namespace feedserver {

// The directory of generated clips the feed's addresses point at. Clips are made once and
// kept: a later start finds them and generates nothing.
class MediaShelf {
public:
    MediaShelf(std::filesystem::path dir, ClipSet clips) : dir_(std::move(dir)), clips_(std::move(clips)) {}

    const std::filesystem::path& dir() const { return dir_; }
    // Generates each clip that is missing, several at a time on the processors this process may
    // use; answers false and fills *error when one fails.
    bool prepare(std::string* error = nullptr) const;

private:
    std::filesystem::path dir_;
    ClipSet clips_;
};

}  // namespace feedserver
