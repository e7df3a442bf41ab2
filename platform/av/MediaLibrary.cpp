/*
 * Keeps media items as a property-list array of dictionaries under the home directory. Each lookup
 * reads the whole file, and addItem rewrites it with one entry appended.
 */
#include "platform/av/MediaLibrary.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/PropertyListSerialization.h"

namespace av {

namespace {

ns::PlistValue::Array storedItems() {
    const auto list = ns::PropertyListSerialization::readFile(MediaLibrary::itemsPath());
    // A missing file, an unreadable file or a non-array root reads as empty, so the first addItem
    // starts a fresh list.
    return list && list->array() ? *list->array() : ns::PlistValue::Array{};
}

}  // namespace

std::string MediaLibrary::itemsPath() { return ns::Home::directory() + "/Media/MediaLibrary.plist"; }

std::vector<MediaItem> MediaLibrary::itemsWithPersistentID(std::uint64_t persistentID) {
    std::vector<MediaItem> items;
    for (const auto& entry : storedItems()) {
        const ns::PlistValue* id = entry.find("persistentID");
        // Entries without an integer persistentID are skipped; the stored signed value is cast
        // back to unsigned, the inverse of the cast in addItem.
        if (!id || !id->integer() || static_cast<std::uint64_t>(*id->integer()) != persistentID) continue;
        const ns::PlistValue* title = entry.find("title");
        // A missing or non-string title gives nullopt.
        items.push_back({persistentID, title && title->string() ? std::optional(*title->string()) : std::nullopt});
    }
    return items;
}

bool MediaLibrary::addItem(const MediaItem& item) {
    ns::PlistValue::Dictionary entry{{"persistentID", static_cast<std::int64_t>(item.persistentID)}};
    if (item.title) entry.emplace("title", *item.title);
    auto items = storedItems();
    // No duplicate check: adding one ID twice makes itemsWithPersistentID answer two items.
    items.emplace_back(std::move(entry));
    // The directory is made first so that the write has a place to go; its result is not checked,
    // because the write reports failure.
    ns::FileManager::createDirectoryAtPath(ns::Home::directory() + "/Media", true, 0700);
    return ns::PropertyListSerialization::writeFile(itemsPath(), ns::PlistValue(std::move(items)));
}

}  // namespace av
