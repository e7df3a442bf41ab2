#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class AlertView;
class Button;
class Label;

// A showing alert as the phone draws it: the whole screen dimmed and, in its middle, a box
// with the title, the message, the text fields of the alert's style and the buttons. Two
// buttons sit side by side with the cancel button on the left; one, or more than two, are
// stacked with the cancel button last. The cancel button's title is bold. A tap on a button
// answers the alert with that button's index; touches anywhere else go nowhere. The alert owns
// its overlay while it shows; the overlay holds the alert weakly.
class AlertOverlayView : public View {
public:
    static std::shared_ptr<AlertOverlayView> create(const std::shared_ptr<AlertView>& alert);
    explicit AlertOverlayView(std::weak_ptr<AlertView> alert);

    const std::shared_ptr<View>& box() const { return box_; }
    const std::shared_ptr<Label>& titleLabel() const { return title_; }
    const std::shared_ptr<Label>& messageLabel() const { return message_; }
    // The button that answers with this index; nothing for an index the alert lacks.
    std::shared_ptr<Button> buttonAtIndex(long index) const;

    // Builds the box's contents again from the alert (its texts, style or buttons changed).
    void reload();
    // Enables the first other button as the alert's delegate and enable callback decide.
    void updateFirstOtherButton();

    void layoutSubviews() override;

    static constexpr double kBoxWidth = 270;
    static constexpr double kButtonHeight = 44;

protected:
    // Shown, the alert's first text field takes the keyboard.
    void didMoveToWindow() override;

private:
    void focusFirstField();
    struct Heights;
    Heights measure(const AlertView& alert) const;
    double layoutTexts(const Heights& h, double contentWidth);
    void layoutButtons(const AlertView& alert, double top);
    std::shared_ptr<Button> makeButton(const AlertView& alert, long index);
    // The buttons in the order they are shown (left to right, or top to bottom).
    std::vector<long> shownOrder(const AlertView& alert) const;

    std::weak_ptr<AlertView> alert_;
    std::shared_ptr<View> box_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> message_;
    std::vector<std::shared_ptr<View>> fields_;
    std::vector<std::shared_ptr<Button>> buttons_;      // by index
    std::vector<std::shared_ptr<View>> separators_;     // one above each shown button
    std::shared_ptr<View> divider_;                     // between two buttons side by side
};

}  // namespace ui
