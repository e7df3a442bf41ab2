/*
 * Keeps an alert's model (texts, style-made text fields, and button titles with the cancel button
 * at index 0) and pushes each change to the overlay through reload or updateFirstOtherButton, but
 * only while an overlay exists. show builds the overlay, registers the alert with the application
 * and fades the overlay in. A tap checks the index and the enable state, calls the delegate and
 * the tap callback, then dismisses. Dismissal reports will-dismiss at once, removes the alert from
 * the application, drops the overlay, and queues did-dismiss on the main run loop.
 */
#include "platform/ui/AlertView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/AlertOverlayView.h"
#include "platform/ui/Application.h"

namespace ui {

std::shared_ptr<AlertView> AlertView::initWithTitle(std::optional<std::string> title, std::optional<std::string> message,
                                                    std::weak_ptr<AlertViewDelegate> delegate,
                                                    std::optional<std::string> cancelButtonTitle,
                                                    std::vector<std::string> otherButtonTitles) {
    auto alert = std::make_shared<AlertView>();
    alert->title_ = std::move(title);
    alert->message_ = std::move(message);
    alert->delegate_ = std::move(delegate);
    if (cancelButtonTitle) {
        alert->buttons_.push_back(*cancelButtonTitle);
        // Without a cancel title cancelIndex_ stays -1, and the other buttons start at index 0.
        alert->cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) alert->buttons_.push_back(std::move(t));
    return alert;
}

void AlertView::setTitle(std::optional<std::string> t) {
    title_ = std::move(t);
    reloadOverlay();
}

void AlertView::setMessage(std::optional<std::string> m) {
    message_ = std::move(m);
    reloadOverlay();
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
    style_ = style;
    // Old fields give up the keyboard before they are dropped, so a replaced field does not keep
    // it.
    for (const auto& field : fields_) field->resignFirstResponder();
    fields_.clear();
    // Default makes no fields, LoginAndPasswordInput makes two, and the secure and plain styles
    // make one each.
    const int count = style == AlertViewStyle::Default ? 0 : style == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        auto field = TextField::create({0, 0, 238, 24});
        // In the login style only the second field (i == 1) hides its text; in SecureTextInput the
        // single field does.
        field->setSecureTextEntry(style == AlertViewStyle::SecureTextInput || (style == AlertViewStyle::LoginAndPasswordInput && i == 1));
        field->setFont(Font::systemFontOfSize(13));
        field->setBackgroundColor(Color::whiteColor());
        field->layer()->setBorderWidth(0.5);
        field->layer()->setBorderColor(Color::colorWithWhite(0, 0.25));
        // The fields live as long as the alert: they hold it weakly.
        std::weak_ptr<AlertView> weak = weak_from_this();
        field->setEditingChangedHandler([weak](TextField&) {
            if (auto alert = weak.lock()) alert->fieldChanged();
        });
        field->setReturnHandler([weak](TextField&) {
            if (auto alert = weak.lock()) alert->fieldReturned();
        });
        fields_.push_back(field);
    }
    // The overlay is rebuilt last, so it sees the new set of fields.
    reloadOverlay();
}

void AlertView::setShouldEnableFirstOtherButtonCallback(EnableCallback cb) {
    shouldEnable_ = std::move(cb);
    // While shown, a new callback takes effect at once instead of waiting for the next edit.
    if (overlay_) overlay_->updateFirstOtherButton();
}

void AlertView::reloadOverlay() {
    if (overlay_) overlay_->reload();
}

// The phone asks again whether the first other button is enabled after every edit.
void AlertView::fieldChanged() {
    if (overlay_) overlay_->updateFirstOtherButton();
}

// With no other button the index is -1, which tapButtonAtIndex rejects; a disabled first other
// button is also ignored, so return does nothing.
void AlertView::fieldReturned() { tapButtonAtIndex(firstOtherButtonIndex()); }

std::shared_ptr<TextField> AlertView::textFieldAtIndex(long index) const {
    if (index < 0 || index >= static_cast<long>(fields_.size())) return nullptr;
    return fields_[static_cast<std::size_t>(index)];
}

long AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    reloadOverlay();
    // The index of the new button: with a cancel button and one other button, the next added
    // button gets 2.
    return static_cast<long>(buttons_.size()) - 1;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return std::nullopt;
    return buttons_[static_cast<std::size_t>(index)];
}

long AlertView::firstOtherButtonIndex() const {
    // With a cancel button the first other button is index 1, so a lone cancel button gives -1;
    // without one it is index 0 if any button exists.
    const long first = cancelIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

bool AlertView::isFirstOtherButtonEnabled() {
    // Holds the alert alive while outside code runs, in case that code drops the last other
    // reference.
    auto keep = shared_from_this();
    bool enabled = true;
    if (auto d = delegate_.lock()) enabled = d->alertViewShouldEnableFirstOtherButton(*this);
    // When both are set, the callback's answer replaces the delegate's.
    if (shouldEnable_) enabled = shouldEnable_(*this);
    return enabled;
}

void AlertView::show() {
    // A second show while visible does nothing.
    if (visible_) return;
    visible_ = true;
    // The overlay must exist before addAlert, because showLastAlert reads it from the newest
    // alert.
    overlay_ = AlertOverlayView::create(shared_from_this());
    overlay_->setAlpha(0);
    Application::sharedApplication().addAlert(shared_from_this());
    auto overlay = overlay_;
    // The closure owns the overlay, so the fade can finish even if the alert lets go of it first.
    View::animateWithDuration(kFadeInSeconds, [overlay] { overlay->setAlpha(1); });
}

bool AlertView::tapButtonAtIndex(long index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    // A disabled first other button returns false before any callback runs, and the alert stays
    // up.
    if (index == firstOtherButtonIndex() && !isFirstOtherButtonEnabled()) return false;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    if (onTap_) onTap_(*this, index);
    dismissWithClickedButtonIndex(index, true);
    return true;
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) {
    if (!visible_) return;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->willDismissWithButtonIndex(*this, index);
    if (onWillDismiss_) onWillDismiss_(*this, index);
    visible_ = false;
    for (const auto& field : fields_) field->resignFirstResponder();
    // The application then shows the alert below this one, or hides its alert window if none is
    // left.
    Application::sharedApplication().removeAlert(this);
    overlay_.reset();
    // keep keeps the alert alive until did-dismiss runs, after the application and the overlay
    // have both let go of it.
    ns::RunLoop::main().perform([keep, index] {
        if (auto d = keep->delegate_.lock()) d->didDismissWithButtonIndex(*keep, index);
        if (keep->onDidDismiss_) keep->onDidDismiss_(*keep, index);
    });
}

}  // namespace ui
