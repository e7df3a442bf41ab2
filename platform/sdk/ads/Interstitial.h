#pragma once

#include <memory>
#include <string>

#include "platform/sdk/ads/AdRequest.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace sdk {

class Interstitial;
class InterstitialViewController;

// Hears an interstitial, on the main thread. Held weakly.
class InterstitialDelegate {
public:
    virtual ~InterstitialDelegate() = default;
    // The full-screen page has been closed and its dismissal has ended.
    virtual void interstitialDidDismissScreen(Interstitial& ad) {}
    // A ready interstitial could not be shown (e.g. the controller already presents another).
    virtual void interstitialDidFailToPresentScreen(Interstitial& ad) {}
};

// A full-screen ad, used once: load, wait until ready, present from a controller, dismissed by
// its close control. A load that fails leaves it not ready for good; presenting one that is not
// ready, or again after it has been shown, has no effect.
class Interstitial : public std::enable_shared_from_this<Interstitial> {
public:
    static std::shared_ptr<Interstitial> initWithAdUnitID(std::string adUnitID);
    explicit Interstitial(std::string adUnitID);

    const std::string& adUnitID() const { return adUnitID_; }
    std::shared_ptr<InterstitialDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<InterstitialDelegate> delegate) { delegate_ = std::move(delegate); }

    // Starts the one load of this ad; later calls do nothing.
    void loadRequest(const AdRequest& request);
    bool isReady() const { return phase_ == Phase::Ready; }
    bool hasBeenUsed() const { return phase_ == Phase::Presented; }

    // Shows the ad full screen over the controller's window. A failure is reported to the
    // delegate on a later turn of the main loop, never from inside this call.
    void presentFromRootViewController(ui::ViewController& rootViewController);

private:
    enum class Phase { New, Loading, Ready, Failed, Presented };

    void didLoad(std::shared_ptr<ui::Image> image);
    void reportFailedToPresent();
    void reportDismissed();

    std::string adUnitID_;
    std::weak_ptr<InterstitialDelegate> delegate_;
    Phase phase_ = Phase::New;
    std::shared_ptr<ui::Image> image_;
};

}  // namespace sdk
