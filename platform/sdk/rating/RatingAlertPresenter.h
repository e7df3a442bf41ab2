#pragma once

#include <string>
#include <vector>

namespace sdk {

// The texts of the rating alert: the cancel button first, then the others in order.
struct RatingAlert {
    std::string title;
    std::string message;
    std::string cancelButtonTitle;
    std::vector<std::string> otherButtonTitles;

    bool operator==(const RatingAlert&) const = default;
};

// Puts the rating prompt on screen and opens addresses for it; the app supplies one backed by
// its alerts and its application object. Called on the main thread only.
class RatingAlertPresenter {
public:
    virtual ~RatingAlertPresenter() = default;
    // Shows the alert; the user's button comes back through RatingPrompt::clickedButtonAtIndex
    // (0 the cancel button, then the others in order).
    virtual void presentAlert(const RatingAlert& alert) = 0;
    // Takes the alert away without a button.
    virtual void dismissAlert() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

}  // namespace sdk
