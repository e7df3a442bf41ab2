/*
 * Reads and appends items of the media-library property list through ns::StoreFile. The store is
 * given the path, a check that the top level is an array, and the file mode. Queries load the file
 * without the lock and filter it; additions lock, reload, append and save under that one lock, so
 * concurrent additions are not lost.
 */
#include "platform/av/library/MediaLibrary.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Home.h"
#include "platform/foundation/StoreFile.h"

namespace av {

namespace {

bool holdsItems(const ns::PlistValue& plist) { return plist.array() != nullptr; }

ns::StoreFile itemsFile() { return ns::StoreFile(MediaLibrary::itemsPath(), "Media library", holdsItems, 0644); }

// Anything other than an array reads as no items.
ns::PlistValue::Array itemsOf(const ns::PlistValue& plist) {
    return plist.array() ? *plist.array() : ns::PlistValue::Array{};
}

}  // namespace

std::string MediaLibrary::itemsPath() { return ns::Home::directory() + "/Media/MediaLibrary.plist"; }

std::vector<MediaItem> MediaLibrary::itemsWithPersistentID(std::uint64_t persistentID) {
    std::vector<MediaItem> items;
    for (const auto& entry : itemsOf(itemsFile().loadForReading().value)) {
        const ns::PlistValue* id = entry.find("persistentID");
        // Entries without an integer persistentID, or with another value, are skipped; the signed
        // value is compared after the same cast addItem stores it with.
        if (!id || !id->integer() || static_cast<std::uint64_t>(*id->integer()) != persistentID) continue;
        const ns::PlistValue* title = entry.find("title");
        items.push_back({persistentID, title && title->string() ? std::optional(*title->string()) : std::nullopt});
    }
    return items;
}

bool MediaLibrary::addItem(const MediaItem& item) {
    ns::PlistValue::Dictionary entry{{"persistentID", static_cast<std::int64_t>(item.persistentID)}};
    if (item.title) entry.emplace("title", *item.title);
    ns::FileManager::createDirectoryAtPath(ns::Home::directory() + "/Media", true, 0700);
    const auto file = itemsFile();
    auto held = file.lock();
    if (!held) return false;
    auto loaded = file.load(*held);
    // An unreadable file refuses the addition rather than being overwritten by a list holding only
    // the new item.
    if (!loaded.readable) return false;
    auto items = itemsOf(loaded.value);
    items.emplace_back(std::move(entry));
    return file.save(*held, ns::PlistValue(std::move(items)));
}

}  // namespace av
