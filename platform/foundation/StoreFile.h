#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/foundation/FileLock.h"
#include "platform/foundation/PlistValue.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace ns {

// The property-list file of a store that several processes may change at once (the keychain,
// the preferences, the media library). A change runs under the store's lock (a lock file beside
// it): load, change, save, so no process writes over what another has just saved. What each
// outcome does, with a line on the console for every fault:
//  - no file: a fresh store;
//  - a file that cannot be read for now (no permission, no descriptors left, an I/O error):
//    not readable, so changes fail until it can be read, and nothing is written over it;
//  - a file that reads but is no property list of the store's shape (garbage, cut short, empty,
//    a text that cannot be represented, nested deeper than a property list may be), a file
//    larger than kMaximumBytes, a link that leads nowhere, or something that is no file: set
//    aside under its name with ".unreadable-" and the time stamp, kept, and a fresh store begins;
//  - a link to a readable store is followed, for reading and for writing;
//  - a lock file that no process of this user can take (a link, a directory, another user's
//    file) is set aside the same way and made anew; what the store holds is untouched.
class StoreFile {
public:
    using Shape = std::function<bool(const PlistValue&)>;

    // The most a store's file may hold. The stores of this system hold kilobytes, and one of a
    // hundred thousand keys stays well within it; a larger file is no store of ours, and reading
    // it would hold up a launch for long.
    static constexpr std::size_t kMaximumBytes = 8u << 20;

    struct Loaded {
        bool readable = false;
        PlistValue value;  // nothing for a fresh store
        bool startedAfresh = false;  // this load set a bad file aside: whatever it held is lost
    };

    // `name` names the store in console lines ("Keychain", "Preferences").
    StoreFile(std::string path, std::string name, Shape shape, mode_t mode = 0600);

    const std::string& path() const { return path_; }
    std::string lockPath() const { return path_ + ".lock"; }

    // Waits for the store's lock; nothing (and a console line) when the lock file cannot be made
    // or opened even after a bad one was set aside.
    std::optional<FileLock> lock() const;

    // Under the lock: the store as the file holds it now, a bad file set aside first.
    Loaded load(const FileLock& held) const;
    // For a reader that does not hold the lock: the same, taking the lock only to set a bad file
    // aside (a missing or readable file needs none). Without the lock, a bad file reads as a
    // fresh store and stays where it is.
    Loaded loadForReading() const;

    // Under the lock: replaces the file in one step, first removing temporary files that writes
    // killed half way left behind. False (and a console line) when it cannot be written, or the
    // value could not be read back: a text that cannot be stored, nesting too deep, or more bytes
    // than kMaximumBytes.
    bool save(const FileLock& held, const PlistValue& value,
              PropertyListSerialization::Format format = PropertyListSerialization::Format::Xml) const;

private:
    struct Probe;
    Probe probe() const;
    bool setAside(const std::string& reason) const;
    bool repairLockFile() const;
    void report(const std::string& text) const;

    std::string path_;
    std::string name_;
    Shape shape_;
    mode_t mode_;
};

}  // namespace ns
