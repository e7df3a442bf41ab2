#pragma once

#include <memory>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// Shows an image laid out by the view's content mode (scale to fill unless changed).
class ImageView : public View {
public:
    static std::shared_ptr<ImageView> create(const Rect& frame = {}) { return std::make_shared<ImageView>(frame); }
    // A view the size of the image, at the origin.
    static std::shared_ptr<ImageView> initWithImage(std::shared_ptr<Image> image);
    explicit ImageView(const Rect& frame = {});

    std::shared_ptr<Image> image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    Size sizeThatFits(Size size) const override;
    // Where the image lands in the bounds under the content mode.
    Rect imageRect() const;

private:
    std::shared_ptr<Image> image_;
};

// The rectangle an image of the given size takes inside bounds under a content mode.
Rect contentRect(ContentMode mode, Size content, const Rect& bounds);

}  // namespace ui
