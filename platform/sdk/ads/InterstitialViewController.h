#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

namespace sdk {

// The full-screen page of an interstitial: the ad's picture on black and a close control in
// the top right corner. Closing dismisses the page; onDismissed runs once the dismissal has
// ended, on the main thread.
class InterstitialViewController : public ui::ViewController {
public:
    static constexpr double kCloseSize = 44;
    static constexpr double kCloseMargin = 8;

    static std::shared_ptr<InterstitialViewController> create(std::shared_ptr<ui::Image> image,
                                                              std::function<void()> onDismissed);
    InterstitialViewController(std::shared_ptr<ui::Image> image, std::function<void()> onDismissed);

    const std::shared_ptr<ui::Button>& closeButton() const { return close_; }
    const std::shared_ptr<ui::ImageView>& imageView() const { return imageView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotate() const override { return false; }

private:
    void close();
    void layoutContent();

    std::shared_ptr<ui::Image> image_;
    std::function<void()> onDismissed_;
    std::shared_ptr<ui::ImageView> imageView_;
    std::shared_ptr<ui::Button> close_;
    bool closing_ = false;
};

}  // namespace sdk
