/*
 * Forwards the free set-image call to the shared WebImageManager, which is picked for the current
 * home on each call.
 */
#include "platform/sdk/imagecache/WebImage.h"

#include "platform/sdk/imagecache/WebImageManager.h"

namespace sdk {

void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<std::string>& url,
                     std::shared_ptr<ui::Image> placeholder) {
    WebImageManager::shared()->setImage(view, url, std::move(placeholder));
}

}  // namespace sdk
