#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/feedserver/ClipSet.h"

namespace feedserver {

// The generated feed: entry i is the same on every run, with the keys and value types of the
// real service's video list (numbers where the service sends numbers, also for fields the app
// keeps as text), plus keys the app does not read. Entries cycle through the clips of a set.
class Catalogue {
public:
    static constexpr int kPageSize = 10;
    static constexpr int kSidsPerPage = 4;

    Catalogue(std::string baseUrl, std::size_t entryCount, ClipSet clips);

    std::size_t size() const { return count_; }
    const std::string& baseUrl() const { return base_; }

    nlohmann::json entry(std::size_t index) const;
    nlohmann::json sidEntry(std::size_t index) const;
    // The reply for a start offset: up to ten entries from there, fewer or none past the end.
    nlohmann::json page(long long offset) const;

    static std::string title(std::size_t index);
    // The clip entry i plays.
    std::size_t clipOf(std::size_t index) const { return index % clips_.size(); }
    const ClipSet& clips() const { return clips_; }

private:
    std::string base_;
    std::size_t count_;
    ClipSet clips_;
};

}  // namespace feedserver
