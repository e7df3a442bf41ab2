#pragma once

#include <memory>
#include <string_view>

namespace ui {
class Image;
}

// Texts that carry base64 data.
namespace QXCategories {

// The PNG or JPEG image a base64 text carries; characters outside the base64 alphabet (line
// breaks, blanks, padding) are skipped. Nothing when the text carries no image.
std::shared_ptr<ui::Image> decodeBase64ToImage(std::string_view s);

}  // namespace QXCategories
