/*
 * Shows the rating prompt as an alert view and passes the user's taps back to the RatingPrompt
 * through a weak reference, since the prompt owns this presenter.
 */
#include "platform/sdk/rating/RatingPromptPresenter.h"

#include "platform/sdk/rating/RatingPrompt.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"

namespace sdk {

RatingPromptPresenter::RatingPromptPresenter(std::weak_ptr<RatingPrompt> prompt) : prompt_(std::move(prompt)) {}

void RatingPromptPresenter::presentAlert(const RatingAlert& alert) {
    // Replaces any previous alert; the tap index arrives as a long and is narrowed to the int the
    // prompt takes.
    alert_ = ui::AlertView::initWithTitle(alert.title, alert.message, {}, alert.cancelButtonTitle,
                                          alert.otherButtonTitles);
    alert_->setTapCallback([prompt = prompt_](ui::AlertView&, long index) {
        if (auto strong = prompt.lock()) strong->clickedButtonAtIndex(static_cast<int>(index));
    });
    alert_->show();
}

void RatingPromptPresenter::dismissAlert() {
    // No button index: the alert goes without a tap, so the prompt hears of no choice.
    if (alert_) alert_->dismissWithClickedButtonIndex(-1, false);
    // The alert is released whether or not one was showing.
    alert_.reset();
}

bool RatingPromptPresenter::openURL(const std::string& url) {
    return ui::Application::sharedApplication().openURL(url);
}

}  // namespace sdk
