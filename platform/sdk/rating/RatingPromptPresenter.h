#pragma once

#include <memory>
#include <string>

#include "platform/sdk/rating/RatingAlertPresenter.h"

namespace ui {
class AlertView;
}

namespace sdk {

class RatingPrompt;

// Puts the rating prompt on screen as one of the application's alerts and opens the store
// through the application's open-URL hook. Main thread only.
class RatingPromptPresenter : public RatingAlertPresenter {
public:
    explicit RatingPromptPresenter(std::weak_ptr<RatingPrompt> prompt);

    void presentAlert(const RatingAlert& alert) override;
    void dismissAlert() override;
    bool openURL(const std::string& url) override;

private:
    std::weak_ptr<RatingPrompt> prompt_;
    std::shared_ptr<ui::AlertView> alert_;
};

}  // namespace sdk
