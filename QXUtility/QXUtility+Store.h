#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PlistValue.h"
#include "platform/foundation/URL.h"
#include "platform/sdk/logging/Log.h"

// The app's presence in the store (review page, price) and edits of a settings-bundle property
// list. Nothing here throws: failures answer nothing or 0, or leave the files alone.
namespace QXUtility {

// A store identifier as a caller holds it, a number or a text; the store sees its decimal text.
// An absent text reads "(null)".
class AppIdentifier {
public:
    AppIdentifier(std::int64_t number) : text_(std::to_string(number)) {}
    AppIdentifier(int number) : text_(std::to_string(number)) {}
    AppIdentifier(const char* text) : text_(text ? text : "(null)") {}
    AppIdentifier(std::string text) : text_(std::move(text)) {}
    AppIdentifier(const std::optional<std::string>& text) : text_(text.value_or("(null)")) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

// The store's review page for the app, by the system version; nothing without a store host.
std::optional<ns::URL> appStoreReviewURL(const AppIdentifier& appId);

// A look-up reply for one app is a few kilobytes; a reply past this is no look-up reply.
constexpr std::size_t kMaximumPriceReplyBytes = std::size_t{1} << 20;

// The app's price from the store's lookup service; 0 when it can't be had (a free app and a
// failed lookup look alike). Blocks the calling thread for the fetch.
double retrievePriceOfApp(const AppIdentifier& appId);
// The price in a look-up reply: "price" of the first of its "results"; 0 for anything else.
double priceFromReply(std::string_view body);
// The same off the main thread; the completion hears the price on the main thread.
void retrievePriceOfApp(const AppIdentifier& appId, std::function<void(double price)> completionBlock);

// Puts the entries in front of the file's "PreferenceSpecifiers" and saves the whole list
// atomically to the save path. Nothing is written when the file holds no dictionary.
void addItems(const ns::PlistValue::Array& items, const std::optional<std::string>& plistFile,
              const std::optional<std::string>& savePath, sdk::Log& log = sdk::Log::shared());
// Drops the entries whose "Title" is one of the titles; entries without a title stay.
void deleteItemsWithTitles(const std::vector<std::string>& titles, const std::optional<std::string>& plistFile,
                           const std::optional<std::string>& savePath, sdk::Log& log = sdk::Log::shared());

}  // namespace QXUtility
