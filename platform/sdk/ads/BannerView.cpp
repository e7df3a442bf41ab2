/*
 * Shows the loaded ad in an aspect-fitting image view, sized at construction from the resolved ad
 * size. layoutSubviews keeps that view filling the banner's bounds afterwards.
 */
#include "platform/sdk/ads/BannerView.h"

#include "platform/sdk/ads/AdLoader.h"

namespace sdk {

std::shared_ptr<BannerView> BannerView::initWithAdSize(AdSize size) { return std::make_shared<BannerView>(size); }

BannerView::BannerView(AdSize size)
    : View(ui::Rect{{0, 0}, size.resolved()}), adSize_(size), imageView_(ui::ImageView::create(bounds())) {
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    addSubview(imageView_);
}

void BannerView::loadRequest(const AdRequest&) {
    // A weak reference lets the banner be released before the main-queue completion runs. A failed
    // load leaves the current image in place.
    std::weak_ptr<View> weak = weak_from_this();
    AdLoader::load([weak](std::shared_ptr<ui::Image> image) {
        auto self = std::static_pointer_cast<BannerView>(weak.lock());
        if (self && image) self->imageView_->setImage(std::move(image));
    });
}

void BannerView::layoutSubviews() { imageView_->setFrame(bounds()); }

}  // namespace sdk
