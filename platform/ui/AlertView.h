#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"

namespace ui {

class AlertOverlayView;
class AlertView;

enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };

// Hears an alert's buttons. Held weakly.
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView& alert, long buttonIndex) {}
    virtual void willDismissWithButtonIndex(AlertView& alert, long buttonIndex) {}
    virtual void didDismissWithButtonIndex(AlertView& alert, long buttonIndex) {}
    virtual bool alertViewShouldEnableFirstOtherButton(AlertView& alert) { return true; }
};

// A modal alert: title, message, buttons (the cancel button first, at index 0, when there is
// one) and, by its style, text fields. Shown, it is drawn over the dimmed screen in the
// application's alert window (AlertOverlayView), its first text field takes the keyboard, and
// the return key there answers like the first other button. A tap on a button calls the tap
// callbacks, then the alert goes away: will-dismiss at once, did-dismiss on the main queue, so
// work that the tap queued on the main queue runs before it.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    using ButtonCallback = std::function<void(AlertView& alert, long buttonIndex)>;
    using EnableCallback = std::function<bool(AlertView& alert)>;

    static std::shared_ptr<AlertView> initWithTitle(std::optional<std::string> title, std::optional<std::string> message,
                                                    std::weak_ptr<AlertViewDelegate> delegate,
                                                    std::optional<std::string> cancelButtonTitle,
                                                    std::vector<std::string> otherButtonTitles = {});

    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> t);
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> m);
    AlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(AlertViewStyle style);
    // Nothing for an index the style has no field for.
    std::shared_ptr<TextField> textFieldAtIndex(long index) const;

    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    std::optional<std::string> buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancelIndex_; }
    long firstOtherButtonIndex() const;
    // Asks the delegate and the enable callback; true when neither objects.
    bool isFirstOtherButtonEnabled();

    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    void setTapCallback(ButtonCallback cb) { onTap_ = std::move(cb); }
    void setWillDismissCallback(ButtonCallback cb) { onWillDismiss_ = std::move(cb); }
    void setDidDismissCallback(ButtonCallback cb) { onDidDismiss_ = std::move(cb); }
    void setShouldEnableFirstOtherButtonCallback(EnableCallback cb);

    // Puts the alert on screen (the application keeps it until it is dismissed).
    void show();
    bool isVisible() const { return visible_; }
    // What draws the alert while it shows; nothing otherwise.
    const std::shared_ptr<AlertOverlayView>& overlayView() const { return overlay_; }
    // How long the overlay takes to fade in.
    static constexpr double kFadeInSeconds = 0.2;
    // The user's tap; a disabled first other button ignores it. False when nothing happened.
    bool tapButtonAtIndex(long index);
    void dismissWithClickedButtonIndex(long index, bool animated);

private:
    void reloadOverlay();
    void fieldChanged();
    void fieldReturned();

    std::optional<std::string> title_;
    std::optional<std::string> message_;
    AlertViewStyle style_ = AlertViewStyle::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::vector<std::string> buttons_;
    long cancelIndex_ = -1;
    std::weak_ptr<AlertViewDelegate> delegate_;
    ButtonCallback onTap_;
    ButtonCallback onWillDismiss_;
    ButtonCallback onDidDismiss_;
    EnableCallback shouldEnable_;
    bool visible_ = false;
    std::shared_ptr<AlertOverlayView> overlay_;
};

}  // namespace ui
