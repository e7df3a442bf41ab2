#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/ObserverList.h"

namespace ns {

enum class KeyValueObservingOptions : unsigned {
    None = 0,
    New = 0x01,      // changes carry the new value
    Initial = 0x04,  // one change is sent at once, on registration, with the current value
};

constexpr KeyValueObservingOptions operator|(KeyValueObservingOptions a, KeyValueObservingOptions b) {
    return static_cast<KeyValueObservingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(KeyValueObservingOptions set, KeyValueObservingOptions option) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

struct KeyValueChange {
    std::string keyPath;
    std::any newValue;  // empty unless the observer asked for New

    template <typename T>
    std::optional<T> newValueAs() const {
        const auto* p = std::any_cast<T>(&newValue);
        return p ? std::optional<T>(*p) : std::nullopt;
    }
};

// Key-value observation of named properties. A model class derives from it, answers its
// current values in valueForKey() and calls didChangeValueForKey() from its setters; changes
// reach the observers synchronously, on the thread of the setter, in registration order.
class Observable {
public:
    using Callback = std::function<void(const KeyValueChange&)>;

    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    virtual ~Observable() = default;

    void addObserver(const void* observer, std::string keyPath, KeyValueObservingOptions options, Callback callback);
    // Removes the observer's latest registration for the key path; nothing when there is none.
    void removeObserver(const void* observer, const std::string& keyPath);

    // The current value of a key; empty for a key the class does not have.
    virtual std::any valueForKey(const std::string& key) const { return {}; }

protected:
    void didChangeValueForKey(const std::string& key, const std::any& newValue);

private:
    struct Entry {
        const void* observer;
        std::string keyPath;
        KeyValueObservingOptions options;
        Callback callback;
    };

    static void deliver(const Entry& entry, const std::any& newValue);

    ObserverList<Entry> entries_;
};

}  // namespace ns
