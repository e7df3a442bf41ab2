/*
 * Fetches the house ad's picture off the main thread. load reads the address and the screen scale
 * on the calling thread, fetch downloads and decodes on a global queue, and a holder shared by
 * both closures carries the image to the caller's completion on the main queue.
 */
#include "platform/sdk/AdLoader.h"

#include <cstdint>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLConnection.h"
#include "platform/ui/Screen.h"

namespace sdk {

namespace {

// Any failure gives nullptr: no address, an address that does not parse, a transport error, or a
// status other than 200.
std::shared_ptr<ui::Image> fetch(const std::optional<std::string>& address, double scale) {
    if (!address) return nullptr;
    auto url = ns::URL::URLWithString(*address);
    if (!url) return nullptr;
    const ns::URLReply reply = ns::URLConnection::sendSynchronousRequest(ns::URLRequest{*url});
    if (reply.error || reply.statusCode != 200) return nullptr;
    return ui::Image::imageWithData(std::vector<std::uint8_t>(reply.data.begin(), reply.data.end()), scale);
}

}  // namespace

std::optional<std::string> AdLoader::creativeURL() {
    auto endpoint = ns::Settings::stringForKey(kEndpointSetting);
    if (!endpoint || endpoint->empty()) return std::nullopt;
    if (endpoint->back() != '/') *endpoint += '/';
    return *endpoint + kCreativeName;
}

void AdLoader::load(Completion done) {
    auto address = creativeURL();
    // Ads are drawn for the screen's scale; the house ad is made at twice its size in points.
    const double scale = ui::Screen::mainScreen().scale();
    auto image = std::make_shared<std::shared_ptr<ui::Image>>();
    ns::dispatch::globalThenMain(
        ns::dispatch::Priority::Default, [address, scale, image] { *image = fetch(address, scale); },
        [done = std::move(done), image] {
            if (done) done(*image);
        });
}

}  // namespace sdk
