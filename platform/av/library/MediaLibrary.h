#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace av {

// One item of the device's media library.
struct MediaItem {
    std::uint64_t persistentID = 0;
    std::optional<std::string> title;
};

// The device's media library: the items listed in a property list in the home container, an
// array of dictionaries with "persistentID" (integer) and "title" (text). Additions from several
// processes are merged under the file's lock; a file that is no such list is set aside and the
// library starts empty, one that cannot be read for now refuses additions (see ns::StoreFile).
class MediaLibrary {
public:
    // Read anew on every call, so the library follows the home container.
    static std::string itemsPath();
    // The query with one predicate on the persistent id: the matching items in the list's order.
    static std::vector<MediaItem> itemsWithPersistentID(std::uint64_t persistentID);
    // Appends an item to the list; false when it is not on disk.
    static bool addItem(const MediaItem& item);
};

}  // namespace av
