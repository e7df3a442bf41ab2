/*
 * Drives one interstitial through its phases. loadRequest starts a single AdLoader load, and
 * didLoad turns its result into Ready or Failed. presentFromRootViewController builds a page from
 * the image and moves to Presented only when the root controller really shows that page. The
 * page's dismissal callback and the deferred failure report each hold a strong reference, so the
 * ad outlives them.
 */
#include "platform/sdk/ads/Interstitial.h"

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/ads/AdLoader.h"
#include "platform/sdk/ads/InterstitialViewController.h"

namespace sdk {

std::shared_ptr<Interstitial> Interstitial::initWithAdUnitID(std::string adUnitID) {
    return std::make_shared<Interstitial>(std::move(adUnitID));
}

Interstitial::Interstitial(std::string adUnitID) : adUnitID_(std::move(adUnitID)) {}

void Interstitial::loadRequest(const AdRequest&) {
    if (phase_ != Phase::New) return;
    phase_ = Phase::Loading;
    // The loader holds only a weak reference, so an ad released during its load is not kept alive,
    // and the callback then does nothing.
    std::weak_ptr<Interstitial> weak = weak_from_this();
    AdLoader::load([weak](std::shared_ptr<ui::Image> image) {
        if (auto self = weak.lock()) self->didLoad(std::move(image));
    });
}

void Interstitial::didLoad(std::shared_ptr<ui::Image> image) {
    // A result that arrives in any phase but Loading is ignored.
    if (phase_ != Phase::Loading) return;
    image_ = std::move(image);
    phase_ = image_ ? Phase::Ready : Phase::Failed;
}

void Interstitial::presentFromRootViewController(ui::ViewController& rootViewController) {
    if (phase_ != Phase::Ready) return;
    // The page keeps this ad alive until its dismissal has been reported.
    auto self = shared_from_this();
    auto page = InterstitialViewController::create(image_, [self] { self->reportDismissed(); });
    auto root = rootViewController.weak_from_this().lock();
    if (root) root->presentViewController(page, true);
    // The presented page is checked afterwards, because a presentation can fail to take effect,
    // for example when the root already shows another page.
    if (!root || root->presentedViewController() != page) {
        reportFailedToPresent();
        return;
    }
    phase_ = Phase::Presented;
}

// Later, so a delegate that replaces this ad does not pull it away under the caller.
void Interstitial::reportFailedToPresent() {
    auto self = shared_from_this();
    ns::RunLoop::main().perform([self] {
        if (auto d = self->delegate()) d->interstitialDidFailToPresentScreen(*self);
    });
}

void Interstitial::reportDismissed() {
    if (auto d = delegate()) d->interstitialDidDismissScreen(*this);
}

}  // namespace sdk
