/*
 * Lays out and drives an alert's on-screen box over a dimmed full-size overlay. The overlay holds
 * the alert only weakly. reload rebuilds the box's contents from the alert's title, message, text
 * fields and buttons, then lays them out and focuses the first field. layoutSubviews measures the
 * texts, places them from the top of the box, centres the box in the bounds and then lays out the
 * buttons in shownOrder. buttons_ is indexed by the alert's button index, while separators_
 * follows the shown order, one per button.
 */
#include "platform/ui/AlertOverlayView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace ui {

namespace {

// The phone's alert metrics, in points.
constexpr double kSideInset = 16;
constexpr double kTopInset = 20;
constexpr double kBottomInset = 20;
constexpr double kTitleMessageGap = 4;
constexpr double kFieldGap = 12;
constexpr double kFieldHeight = 24;
constexpr double kFieldSpacing = 4;
constexpr double kScreenMargin = 20;
constexpr double kCornerRadius = 13;
constexpr double kHairline = 0.5;
const Font kTitleFont = Font::boldSystemFontOfSize(17);
const Font kMessageFont = Font::systemFontOfSize(13);
const Font kButtonFont = Font::systemFontOfSize(17);
const Color kDimColor = Color::rgba(0, 0, 0, 0.4);
const Color kBoxColor = Color::colorWithWhite(0.97);
const Color kButtonTitleColor = Color::rgba(0, 122 / 255.0, 1);
const Color kDisabledTitleColor = Color::colorWithWhite(0.6);
const Color kSeparatorColor = Color::colorWithWhite(0, 0.2);

// A 1x1 RGBA image with each channel clamped to 0..1 and rounded to 0..255; it gives a highlighted
// button its plain fill.
std::shared_ptr<Image> solidImage(const Color& c) {
    auto channel = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return Image::imageWithPixels(1, 1, {channel(c.red), channel(c.green), channel(c.blue), channel(c.alpha)});
}

std::shared_ptr<Label> makeLabel(const Font& font) {
    auto label = Label::create();
    label->setFont(font);
    label->setTextAlignment(TextAlignment::Center);
    label->setNumberOfLines(0);
    return label;
}

std::shared_ptr<View> makeSeparator() {
    auto line = View::initWithFrame({});
    line->setBackgroundColor(kSeparatorColor);
    line->setUserInteractionEnabled(false);
    return line;
}

double textHeight(const std::optional<std::string>& text, const Font& font, double width) {
    // Absent or empty text takes no height; any other height is rounded up to a whole point.
    if (!text || text->empty()) return 0;
    return std::ceil(Application::sharedApplication().measureText(*text, font, width).height);
}

}  // namespace

struct AlertOverlayView::Heights {
    double title = 0;
    double message = 0;
    double fields = 0;
    double buttons = 0;
};

std::shared_ptr<AlertOverlayView> AlertOverlayView::create(const std::shared_ptr<AlertView>& alert) {
    auto overlay = std::make_shared<AlertOverlayView>(alert);
    // The box is filled as soon as the overlay exists, so the caller gets it laid out.
    overlay->reload();
    return overlay;
}

AlertOverlayView::AlertOverlayView(std::weak_ptr<AlertView> alert)
    : alert_(std::move(alert)), box_(View::initWithFrame({})), title_(makeLabel(kTitleFont)),
      message_(makeLabel(kMessageFont)) {
    setBackgroundColor(kDimColor);
    box_->setBackgroundColor(kBoxColor);
    box_->layer()->setCornerRadius(kCornerRadius);
    box_->setClipsToBounds(true);
    addSubview(box_);
}

void AlertOverlayView::reload() {
    // The loop goes over a copy because removeFromSuperview changes the box's own subview list.
    for (const auto& view : std::vector(box_->subviews())) view->removeFromSuperview();
    fields_.clear();
    buttons_.clear();
    separators_.clear();
    divider_.reset();
    auto alert = alert_.lock();
    // With the alert gone the box is left empty, and layoutSubviews returns early as well.
    if (!alert) return;
    title_->setText(alert->title());
    message_->setText(alert->message());
    box_->addSubview(title_);
    box_->addSubview(message_);
    // Fields are collected until textFieldAtIndex answers null.
    for (long i = 0; auto field = alert->textFieldAtIndex(i); ++i) {
        fields_.push_back(field);
        box_->addSubview(field);
    }
    for (long i = 0; i < alert->numberOfButtons(); ++i) buttons_.push_back(makeButton(*alert, i));
    // Each shown button gets a hairline separator along its top.
    for (long index : shownOrder(*alert)) {
        separators_.push_back(makeSeparator());
        box_->addSubview(separators_.back());
        box_->addSubview(buttons_[static_cast<std::size_t>(index)]);
    }
    // Two buttons sit side by side and need a vertical hairline between them.
    if (buttons_.size() == 2) {
        divider_ = makeSeparator();
        box_->addSubview(divider_);
    }
    setNeedsLayout();
    layoutIfNeeded();
    focusFirstField();
}

std::shared_ptr<Button> AlertOverlayView::makeButton(const AlertView& alert, long index) {
    auto button = Button::buttonWithType(ButtonType::System);
    button->setTitle(alert.buttonTitleAtIndex(index), ControlStateBits::Normal);
    button->setTitleColor(kButtonTitleColor, ControlStateBits::Normal);
    button->setTitleColor(kDisabledTitleColor, ControlStateBits::Disabled);
    button->setBackgroundImage(solidImage(Color::colorWithWhite(0.85)), ControlStateBits::Highlighted);
    // Only the cancel button gets the bold title, at the same size as the others.
    button->setTitleFont(index == alert.cancelButtonIndex() ? Font::boldSystemFontOfSize(kButtonFont.pointSize)
                                                             : kButtonFont);
    button->setTag(index);
    // The handler holds the alert weakly and by index, so a tap after the alert is gone does
    // nothing.
    button->addTarget(this, "tapAlertButton", ControlEvent::TouchUpInside, [weak = alert_, index](Control&) {
        if (auto alert = weak.lock()) alert->tapButtonAtIndex(index);
    });
    return button;
}

std::vector<long> AlertOverlayView::shownOrder(const AlertView& alert) const {
    const long count = alert.numberOfButtons();
    const long cancel = alert.cancelButtonIndex();
    std::vector<long> order;
    // Side by side the cancel button comes first (left); stacked it comes last (bottom).
    if (count == 2 && cancel >= 0) order.push_back(cancel);
    for (long i = 0; i < count; ++i) {
        if (i != cancel) order.push_back(i);
    }
    // With three buttons and cancel 0 the order is 1, 2, 0; with two and cancel 1 it is 1, 0; with
    // no cancel index (-1) the buttons keep their own order.
    if (count != 2 && cancel >= 0) order.push_back(cancel);
    return order;
}

std::shared_ptr<Button> AlertOverlayView::buttonAtIndex(long index) const {
    // Out-of-range indexes, such as -1 for a missing button, answer null rather than reading past
    // the list.
    if (index < 0 || index >= static_cast<long>(buttons_.size())) return nullptr;
    return buttons_[static_cast<std::size_t>(index)];
}

void AlertOverlayView::updateFirstOtherButton() {
    auto alert = alert_.lock();
    if (!alert) return;
    auto button = buttonAtIndex(alert->firstOtherButtonIndex());
    // Runs after each layout, so a change to the alert's enabled flag shows at the next layout
    // pass.
    if (button) button->setEnabled(alert->isFirstOtherButtonEnabled());
}

void AlertOverlayView::didMoveToWindow() { focusFirstField(); }

void AlertOverlayView::focusFirstField() {
    auto alert = alert_.lock();
    // Focus is only asked for on screen; didMoveToWindow repeats the call for a reload done before
    // the overlay had a window.
    if (!window() || !alert) return;
    if (auto field = alert->textFieldAtIndex(0)) field->becomeFirstResponder();
}

AlertOverlayView::Heights AlertOverlayView::measure(const AlertView& alert) const {
    const double width = kBoxWidth - 2 * kSideInset;
    Heights h;
    h.title = textHeight(alert.title(), kTitleFont, width);
    h.message = textHeight(alert.message(), kMessageFont, width);
    if (!fields_.empty()) {
        const double n = static_cast<double>(fields_.size());
        // Two fields give 12 + 2 x 24 + 1 x 4 = 64 points.
        h.fields = kFieldGap + n * kFieldHeight + (n - 1) * kFieldSpacing;
    }
    // Two buttons share one row; otherwise each button has its own row.
    const std::size_t rows = buttons_.size() == 2 ? 1 : buttons_.size();
    h.buttons = static_cast<double>(rows) * kButtonHeight;
    // A message too long for the screen is cut short so the buttons stay in reach.
    const double fixed = kTopInset + h.title + (h.title > 0 && h.message > 0 ? kTitleMessageGap : 0) + h.fields +
                         kBottomInset + h.buttons;
    // With bounds 500 tall and 200 points of fixed parts, the message is kept to at most 260
    // points; it never drops below zero.
    h.message = std::min(h.message, std::max(bounds().height() - 2 * kScreenMargin - fixed, 0.0));
    return h;
}

void AlertOverlayView::layoutSubviews() {
    auto alert = alert_.lock();
    if (!alert) return;
    const Heights h = measure(*alert);
    const double top = layoutTexts(h, kBoxWidth - 2 * kSideInset);
    const double height = top + h.buttons;
    const Rect b = bounds();
    // Centred and rounded to whole points so the box's edges fall on the pixel grid.
    const Point origin{std::round((b.width() - kBoxWidth) * 0.5), std::round((b.height() - height) * 0.5)};
    box_->setFrame({origin.x, origin.y, kBoxWidth, height});
    layoutButtons(*alert, top);
    updateFirstOtherButton();
}

// Title, message and fields from the top of the box; answers where the buttons begin.
double AlertOverlayView::layoutTexts(const Heights& h, double contentWidth) {
    double y = kTopInset;
    title_->setFrame({kSideInset, y, contentWidth, h.title});
    y += h.title;
    if (h.title > 0 && h.message > 0) y += kTitleMessageGap;
    message_->setFrame({kSideInset, y, contentWidth, h.message});
    y += h.message;
    if (!fields_.empty()) y += kFieldGap;
    for (const auto& field : fields_) {
        field->setFrame({kSideInset, y, contentWidth, kFieldHeight});
        y += kFieldHeight + kFieldSpacing;
    }
    // Removes the spacing added after the last field so the bottom inset follows the field
    // directly.
    if (!fields_.empty()) y -= kFieldSpacing;
    return y + kBottomInset;
}

void AlertOverlayView::layoutButtons(const AlertView& alert, double top) {
    const auto order = shownOrder(alert);
    // Side by side exactly when two buttons are shown, the same test that reload uses for the
    // divider.
    const bool sideBySide = order.size() == 2;
    const double width = sideBySide ? kBoxWidth * 0.5 : kBoxWidth;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const double x = sideBySide ? width * static_cast<double>(i) : 0;
        const double y = sideBySide ? top : top + kButtonHeight * static_cast<double>(i);
        buttons_[static_cast<std::size_t>(order[i])]->setFrame({x, y, width, kButtonHeight});
        separators_[i]->setFrame({x, y, width, kHairline});
    }
    // The divider straddles the middle of the box, half a hairline on each side.
    if (divider_) divider_->setFrame({width - kHairline * 0.5, top, kHairline, kButtonHeight});
}

}  // namespace ui
