/*
 * Fetches the house ad's picture with the response body capped at the image size limit, decoding
 * it bounded by the main screen's pixel size. The screen scale and size are read on the calling
 * thread before dispatch, so the global-queue closure reads no screen state. A shared holder
 * carries the image to the completion on the main queue.
 */
#include "platform/sdk/ads/AdLoader.h"

#include <cstdint>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/URLConnection.h"
#include "platform/sdk/imagecache/WebImageManager.h"
#include "platform/ui/Screen.h"

namespace sdk {

namespace {

std::shared_ptr<ui::Image> fetch(const std::optional<std::string>& address, double scale, ui::Size fitPixels) {
    if (!address) return nullptr;
    auto url = ns::URL::URLWithString(*address);
    if (!url) return nullptr;
    ns::URLRequest request{*url};
    // Uses WebImageManager's image byte limit as this request's body cap.
    request.maximumBodyBytes = WebImageManager::kMaximumImageBytes;
    const ns::URLReply reply = ns::URLConnection::sendSynchronousRequest(request);
    if (reply.error || reply.statusCode != 200) return nullptr;
    // An advert shows at most on the whole screen.
    return ui::Image::imageWithData(std::vector<std::uint8_t>(reply.data.begin(), reply.data.end()), scale, fitPixels);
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
    const ui::Size screen = ui::Screen::mainScreen().pixelSize();
    auto image = std::make_shared<std::shared_ptr<ui::Image>>();
    ns::dispatch::globalThenMain(
        ns::dispatch::Priority::Default, [address, scale, screen, image] { *image = fetch(address, scale, screen); },
        [done = std::move(done), image] {
            // An empty done is skipped; a null image still reaches a non-empty done.
            if (done) done(*image);
        });
}

}  // namespace sdk
