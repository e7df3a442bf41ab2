/*
 * Builds the interstitial's full-screen page. viewDidLoad adds an aspect-fit image view over black
 * and a close button. layoutContent sizes both to the view's bounds, and it runs both when the
 * page is built and again before it appears. close dismisses the page only once, then runs the
 * dismissal callback from the dismissal's completion.
 */
#include "platform/sdk/ads/InterstitialViewController.h"

#include "platform/ui/Application.h"
#include "platform/ui/View.h"

namespace sdk {

std::shared_ptr<InterstitialViewController> InterstitialViewController::create(std::shared_ptr<ui::Image> image,
                                                                               std::function<void()> onDismissed) {
    return std::make_shared<InterstitialViewController>(std::move(image), std::move(onDismissed));
}

InterstitialViewController::InterstitialViewController(std::shared_ptr<ui::Image> image,
                                                       std::function<void()> onDismissed)
    : image_(std::move(image)), onDismissed_(std::move(onDismissed)) {}

void InterstitialViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(ui::Color::blackColor());
    imageView_ = ui::ImageView::create();
    imageView_->setImage(image_);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
    root->addSubview(imageView_);

    close_ = ui::Button::buttonWithType(ui::ButtonType::Custom);
    close_->setTitle("×", ui::ControlStateBits::Normal);
    close_->setTitleColor(ui::Color::whiteColor(), ui::ControlStateBits::Normal);
    close_->setTitleFont(ui::Font::boldSystemFontOfSize(28));
    close_->setBackgroundColor(ui::Color::colorWithWhite(0, 0.5));
    // The button's handler holds the page weakly, so the page is not kept alive through its own
    // subview.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    close_->addTarget(this, "close", ui::ControlEvent::TouchUpInside, [weak](ui::Control&) {
        if (auto self = std::static_pointer_cast<InterstitialViewController>(weak.lock())) self->close();
    });
    root->addSubview(close_);
    layoutContent();
}

// The presentation gives the page the window's size after it has been built.
void InterstitialViewController::viewWillAppear(bool) { layoutContent(); }

void InterstitialViewController::layoutContent() {
    const ui::Rect b = view()->bounds();
    imageView_->setFrame(b);
    // The button sits below the status bar in the top right corner. With a view 375 points wide,
    // its frame is x 375-44-8 = 323, y status bar height + 8, and 44 by 44.
    const double top = ui::Application::kStatusBarHeight + kCloseMargin;
    close_->setFrame({b.width() - kCloseSize - kCloseMargin, top, kCloseSize, kCloseSize});
}

void InterstitialViewController::close() {
    // closing_ makes taps during the dismissal animation do nothing. A page that no presenter
    // shows has nothing to dismiss.
    if (closing_ || !presentingViewController()) return;
    closing_ = true;
    // The completion captures its own copy of the callback, so it does not read it back through
    // this page.
    dismissViewControllerAnimated(true, [done = onDismissed_] {
        if (done) done();
    });
}

}  // namespace sdk
