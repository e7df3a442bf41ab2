/*
 * Stores key-value registrations in an ObserverList and sends each change to entries whose key
 * path equals the changed key exactly. deliver builds the change record and includes the value
 * only for observers that asked for New.
 */
#include "platform/foundation/Observable.h"

namespace ns {

void Observable::addObserver(const void* observer, std::string keyPath, KeyValueObservingOptions options,
                             Callback callback) {
    if (!callback) return;
    Entry entry{observer, std::move(keyPath), options, std::move(callback)};
    // Registered before the initial change goes out, so the observer may remove itself from it.
    if (!hasOption(options, KeyValueObservingOptions::Initial)) return entries_.add(std::move(entry));
    // A copy is stored because entry is still needed for the initial delivery. valueForKey is
    // virtual, so the derived class supplies the value.
    entries_.add(entry);
    deliver(entry, valueForKey(entry.keyPath));
}

void Observable::removeObserver(const void* observer, const std::string& keyPath) {
    // Only one registration goes per call, so a duplicated registration needs one call for each
    // copy.
    entries_.removeLast([&](const Entry& e) { return e.observer == observer && e.keyPath == keyPath; });
}

void Observable::didChangeValueForKey(const std::string& key, const std::any& newValue) {
    entries_.forEach([&](const Entry& e) { return e.keyPath == key; },
                     [&](const Entry& e) { deliver(e, newValue); });
}

void Observable::deliver(const Entry& entry, const std::any& newValue) {
    // With Initial but not New, the initial change carries no value.
    KeyValueChange change{entry.keyPath, {}};
    if (hasOption(entry.options, KeyValueObservingOptions::New)) change.newValue = newValue;
    entry.callback(change);
}

}  // namespace ns
