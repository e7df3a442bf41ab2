#pragma once

#include <optional>

#include "platform/foundation/URL.h"

namespace ui {
class Image;
}  // namespace ui

namespace render {

// Saves the image as a PNG asset of the photo library, on the calling thread. Its address, or
// nothing when the image has no pixels or the library cannot be written.
std::optional<ns::URL> writeImageToSavedPhotosAlbum(const ui::Image& image);

}  // namespace render
