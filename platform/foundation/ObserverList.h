#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace ns {

// Registrations of observers, delivered in the order they were made. Delivery works on a
// snapshot taken under the lock and calls out without it, so a callback may add, remove or
// post again: an entry added during a delivery waits for the next one, and an entry removed
// during it (also by another thread) is skipped from then on.
template <typename Entry>
class ObserverList {
public:
    void add(Entry entry) {
        auto slot = std::make_shared<Slot>(std::move(entry));
        std::lock_guard lock(mutex_);
        slots_.push_back(std::move(slot));
    }

    // Removes every entry the predicate picks; answers how many.
    template <typename Pred>
    std::size_t removeIf(Pred pred) {
        std::lock_guard lock(mutex_);
        std::size_t removed = 0;
        std::erase_if(slots_, [&](const std::shared_ptr<Slot>& slot) {
            if (!pred(slot->entry)) return false;
            slot->removed = true;
            ++removed;
            return true;
        });
        return removed;
    }

    // Removes the most recently added entry the predicate picks.
    template <typename Pred>
    bool removeLast(Pred pred) {
        std::lock_guard lock(mutex_);
        for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
            if (!pred((*it)->entry)) continue;
            (*it)->removed = true;
            slots_.erase(std::next(it).base());
            return true;
        }
        return false;
    }

    template <typename Pred, typename Fn>
    void forEach(Pred pred, Fn fn) const {
        std::vector<std::shared_ptr<Slot>> snapshot;
        {
            std::lock_guard lock(mutex_);
            for (const auto& slot : slots_) {
                if (pred(slot->entry)) snapshot.push_back(slot);
            }
        }
        for (const auto& slot : snapshot) {
            if (!slot->removed) fn(slot->entry);
        }
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

private:
    struct Slot {
        explicit Slot(Entry e) : entry(std::move(e)) {}
        Entry entry;
        std::atomic<bool> removed{false};
    };

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Slot>> slots_;
};

}  // namespace ns
