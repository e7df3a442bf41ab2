#include "tools/feedserver/MediaShelf.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace feedserver {

namespace {

struct Job {
    std::size_t clip;
    bool hd;
    double cost;  // pictures times pixels: what encoding time follows
};

// The processors the scheduler lets this process run on (taskset narrows them).
unsigned usableProcessors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The clips not on the shelf yet, the costliest first, so that the long ones do not end up last
// on one processor while the others wait.
std::vector<Job> missingJobs(const std::filesystem::path& dir, const ClipSet& clips) {
    std::vector<Job> jobs;
    for (std::size_t clip = 0; clip < clips.size(); ++clip) {
        for (bool hd : {false, true}) {
            // A set whose two sizes are the same has one file for both.
            if (hd && clips.fileName(clip, true) == clips.fileName(clip, false)) continue;
            if (std::filesystem::exists(dir / clips.fileName(clip, hd))) continue;
            const auto o = clips.options(clip, hd);
            jobs.push_back({clip, hd, o.durationSeconds * o.framesPerSecond * o.width * o.height});
        }
    }
    std::sort(jobs.begin(), jobs.end(), [](const Job& a, const Job& b) { return a.cost > b.cost; });
    return jobs;
}

}  // namespace

bool MediaShelf::prepare(std::string* error) const {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        if (error) *error = "media directory: " + ec.message();
        return false;
    }
    // A run killed while it made clips leaves their halves behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
        if (entry.path().extension() == ".part" && entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
    }
    const std::vector<Job> jobs = missingJobs(dir_, clips_);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::string firstError;
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size() && !failed; i = next++) {
            std::string e;
            if (mediagen::writeTestMp4(dir_ / clips_.fileName(jobs[i].clip, jobs[i].hd),
                                       clips_.options(jobs[i].clip, jobs[i].hd), &e)) {
                continue;
            }
            std::lock_guard lock(errorMutex);
            if (!failed.exchange(true)) firstError = std::move(e);
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(jobs.size(), usableProcessors());
    for (std::size_t w = 1; w < count; ++w) workers.emplace_back(work);
    work();
    for (auto& t : workers) t.join();
    if (failed && error) *error = firstError;
    return !failed;
}

}  // namespace feedserver
