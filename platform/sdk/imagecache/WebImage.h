#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace sdk {

// The image view's set-image operation through the shared image manager: the placeholder at
// once (emptying the view when there is none), the address's image later on the main thread, or
// before returning when the memory cache holds it. Main thread only.
void setImageWithURL(const std::shared_ptr<ui::ImageView>& view, const std::optional<std::string>& url,
                     std::shared_ptr<ui::Image> placeholder);

}  // namespace sdk
