#pragma once

#include <memory>
#include <string>

#include "platform/sdk/ads/AdRequest.h"
#include "platform/sdk/ads/AdSize.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace sdk {

// A banner ad: a view of the ad size that shows the ad's picture once it has loaded. A failed
// load leaves it empty, in place and of the same size.
class BannerView : public ui::View {
public:
    static std::shared_ptr<BannerView> initWithAdSize(AdSize size);
    explicit BannerView(AdSize size);

    AdSize adSize() const { return adSize_; }
    const std::string& adUnitID() const { return adUnitID_; }
    void setAdUnitID(std::string adUnitID) { adUnitID_ = std::move(adUnitID); }
    // The controller an ad's own pages would be shown from. Held weakly.
    std::shared_ptr<ui::ViewController> rootViewController() const { return root_.lock(); }
    void setRootViewController(std::weak_ptr<ui::ViewController> root) { root_ = std::move(root); }

    void loadRequest(const AdRequest& request);
    bool hasAd() const { return imageView_->image() != nullptr; }
    const std::shared_ptr<ui::ImageView>& adImageView() const { return imageView_; }

    void layoutSubviews() override;

private:
    AdSize adSize_;
    std::string adUnitID_;
    std::weak_ptr<ui::ViewController> root_;
    std::shared_ptr<ui::ImageView> imageView_;
};

}  // namespace sdk
