#include "platform/ui/AlertView.h"

#include "platform/foundation/RunLoop.h"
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
        alert->cancelIndex_ = 0;
    }
    for (auto& t : otherButtonTitles) alert->buttons_.push_back(std::move(t));
    return alert;
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
    style_ = style;
    fields_.clear();
    const int count = style == AlertViewStyle::Default ? 0 : style == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        auto field = TextField::create({0, 0, 240, 30});
        field->setSecureTextEntry(style == AlertViewStyle::SecureTextInput || (style == AlertViewStyle::LoginAndPasswordInput && i == 1));
        fields_.push_back(field);
    }
}

std::shared_ptr<TextField> AlertView::textFieldAtIndex(long index) const {
    if (index < 0 || index >= static_cast<long>(fields_.size())) return nullptr;
    return fields_[static_cast<std::size_t>(index)];
}

long AlertView::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return static_cast<long>(buttons_.size()) - 1;
}

std::optional<std::string> AlertView::buttonTitleAtIndex(long index) const {
    if (index < 0 || index >= numberOfButtons()) return std::nullopt;
    return buttons_[static_cast<std::size_t>(index)];
}

long AlertView::firstOtherButtonIndex() const {
    const long first = cancelIndex_ == 0 ? 1 : 0;
    return first < numberOfButtons() ? first : -1;
}

bool AlertView::isFirstOtherButtonEnabled() {
    auto keep = shared_from_this();
    bool enabled = true;
    if (auto d = delegate_.lock()) enabled = d->alertViewShouldEnableFirstOtherButton(*this);
    if (shouldEnable_) enabled = shouldEnable_(*this);
    return enabled;
}

void AlertView::show() {
    if (visible_) return;
    visible_ = true;
    Application::sharedApplication().addAlert(shared_from_this());
}

bool AlertView::tapButtonAtIndex(long index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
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
    Application::sharedApplication().removeAlert(this);
    ns::RunLoop::main().perform([keep, index] {
        if (auto d = keep->delegate_.lock()) d->didDismissWithButtonIndex(*keep, index);
        if (keep->onDidDismiss_) keep->onDidDismiss_(*keep, index);
    });
}

}  // namespace ui
