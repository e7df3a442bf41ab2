#pragma once

#include <filesystem>
#include <string>

namespace feedserver {

// The directory of generated clips the feed's addresses point at. Clips are made once and
// kept: a later start finds them and generates nothing.
class MediaShelf {
public:
    explicit MediaShelf(std::filesystem::path dir) : dir_(std::move(dir)) {}

    const std::filesystem::path& dir() const { return dir_; }
    // Generates each clip that is missing; answers false and fills *error on the first failure.
    bool prepare(std::string* error = nullptr) const;

private:
    std::filesystem::path dir_;
};

}  // namespace feedserver
