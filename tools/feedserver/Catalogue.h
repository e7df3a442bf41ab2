#pragma once

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace feedserver {

// The generated feed: entry i is the same on every run, with the keys and value types of the
// real service's video list (numbers where the service sends numbers, also for fields the app
// keeps as text), plus keys the app does not read.
class Catalogue {
public:
    static constexpr int kClipCount = 3;  // entries cycle through this many generated clips
    static constexpr int kPageSize = 10;
    static constexpr int kSidsPerPage = 4;

    Catalogue(std::string baseUrl, std::size_t entryCount);

    std::size_t size() const { return count_; }
    const std::string& baseUrl() const { return base_; }

    nlohmann::json entry(std::size_t index) const;
    nlohmann::json sidEntry(std::size_t index) const;
    // The reply for a start offset: up to ten entries from there, fewer or none past the end.
    nlohmann::json page(long long offset) const;

    static std::string title(std::size_t index);
    static std::string clipName(int clip, bool hd);
    static int clipSeconds(int clip) { return 3 + clip; }

private:
    std::string base_;
    std::size_t count_;
};

}  // namespace feedserver
