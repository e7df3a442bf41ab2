/*
 * Implements the pull-to-refresh behaviour shared by header and footer controls. A target on the
 * scroll view's pan recognizer feeds each drag to scrollViewPanned, which moves the control
 * between idle and pulling and, on release, into refreshing. Refreshing grows the scroll view's
 * inset by the control's height through the subclass's changeInset and then queues the action;
 * endRefreshing takes back exactly the inset recorded in ownInset_. Subclasses supply the geometry
 * through pullDistance, frameInScrollView and changeInset, and react through the pull, state and
 * animation hooks.
 */
#include "platform/sdk/refresh/RefreshComponent.h"

#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/sdk/refresh/RefreshSpinner.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace sdk {

namespace {

// The action name under which the pan target is added and later removed.
constexpr const char* kPanAction = "refreshControlPanned";

}  // namespace

std::shared_ptr<ui::Label> RefreshComponent::makeLineLabel() {
    auto label = ui::Label::create();
    label->setFont(ui::Font::boldSystemFontOfSize(RefreshComponent::kFontSize));
    label->setTextColor(RefreshComponent::textColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clearColor());
    return label;
}

// The frame starts one height above the content's origin with no width; placeInScrollView gives
// the control its real place once it is attached.
RefreshComponent::RefreshComponent(double height, RefreshTexts texts, ArrowDirection restingArrow,
                                   RefreshingBlock block)
    : View(ui::Rect{0, -height, 0, height}),
      height_(height),
      texts_(std::move(texts)),
      block_(std::move(block)),
      stateLabel_(makeLineLabel()),
      arrow_(ui::ImageView::initWithImage(refreshArrowImage(restingArrow))),
      spinner_(RefreshSpinner::create()) {
    setBackgroundColor(ui::Color::clearColor());
    stateLabel_->setText(texts_.idle);
    addSubview(stateLabel_);
    addSubview(arrow_);
    addSubview(spinner_);
}

RefreshComponent::~RefreshComponent() {
    if (auto pan = pan_.lock()) pan->removeTarget(this, kPanAction);
}

void RefreshComponent::attachTo(const std::shared_ptr<ui::ScrollView>& scrollView) {
    // Attaching to the same scroll view again returns early, so no second target is added; moving
    // to another scroll view first drops the target on the old recognizer.
    if (!scrollView || scrollView_.lock() == scrollView) return;
    if (auto old = pan_.lock()) old->removeTarget(this, kPanAction);
    scrollView_ = scrollView;
    // A short list must still be pulled down or up.
    scrollView->setAlwaysBounceVertical(true);
    scrollView->addSubview(shared_from_this());
    // The scroll view installs its own target first, so ours sees the offset after the move.
    auto pan = scrollView->panGestureRecognizer();
    // The closure holds the control weakly; the scroll view keeps it alive as a subview.
    std::weak_ptr<View> weak = weak_from_this();
    pan->addTarget(this, kPanAction, [weak](ui::GestureRecognizer& recognizer) {
        if (auto self = std::static_pointer_cast<RefreshComponent>(weak.lock())) {
            self->scrollViewPanned(static_cast<ui::PanGestureRecognizer&>(recognizer));
        }
    });
    pan_ = pan;
    placeInScrollView();
}

void RefreshComponent::scrollViewPanned(ui::PanGestureRecognizer& pan) {
    auto scrollView = scrollView_.lock();
    // A hidden control (the footer of an empty table) cannot be pulled.
    if (!scrollView || isHidden() || isRefreshing()) return;
    placeInScrollView();
    // For example, with a height of 60, a pull of 75 turns idle into pulling and a pull back to 50
    // returns it to idle. Releasing at 75 starts the refresh; releasing at 50 only reports the
    // release.
    const double pull = pullDistance(*scrollView);
    switch (pan.state()) {
        case ui::GestureState::Began:
        case ui::GestureState::Changed:
            pullDidChange(pull, false);
            if (state_ == RefreshState::Idle && pull > height_) {
                setState(RefreshState::Pulling);
            } else if (state_ == RefreshState::Pulling && pull <= height_) {
                setState(RefreshState::Idle);
            }
            break;
        case ui::GestureState::Ended:
        case ui::GestureState::Cancelled:
            if (state_ == RefreshState::Pulling) {
                startRefreshing();
            } else {
                pullDidChange(pull, true);
            }
            break;
        default: break;
    }
}

void RefreshComponent::beginRefreshing() {
    // The guard keeps a second call from adding another height of inset.
    if (!isRefreshing()) startRefreshing();
}

void RefreshComponent::startRefreshing() {
    setState(RefreshState::Refreshing);
    // The queued action checks this serial. If this refresh ended and another began in the
    // meantime, the serial no longer matches and the action is skipped, so the later refresh runs
    // only its own.
    const std::uint64_t serial = ++refreshSerial_;
    auto scrollView = scrollView_.lock();
    View::animateWithDuration(kInsetInSeconds, [&] {
        if (scrollView) {
            // Without a scroll view no inset is added, so endRefreshing has none to take back.
            ownInset_ += height_;
            changeInset(*scrollView, height_, true);
        }
        refreshingWillAnimate(true);
    }, [weak = weak_from_this(), serial](bool) {
        // Queued, never called from inside the touch or the call that started the refresh.
        ns::RunLoop::main().perform([weak, serial] {
            auto self = std::static_pointer_cast<RefreshComponent>(weak.lock());
            if (self && self->isRefreshing() && self->refreshSerial_ == serial && self->block_) self->block_();
        });
    });
}

void RefreshComponent::endRefreshing() {
    if (!isRefreshing()) return;
    setState(RefreshState::Idle);
    auto scrollView = scrollView_.lock();
    // The inset is read before it is zeroed, so exactly what was added comes off.
    const double added = ownInset_;
    View::animateWithDuration(kInsetOutSeconds, [&] {
        ownInset_ = 0;
        if (scrollView && added != 0) changeInset(*scrollView, -added, false);
        refreshingWillAnimate(false);
    });
}

void RefreshComponent::setState(RefreshState state) {
    const RefreshState old = state_;
    // Setting the state it already has does nothing, so stateDidChange never reports a change that
    // did not happen.
    if (old == state) return;
    state_ = state;
    switch (state) {
        case RefreshState::Idle: stateLabel_->setText(texts_.idle); break;
        case RefreshState::Pulling: stateLabel_->setText(texts_.pulling); break;
        case RefreshState::Refreshing: stateLabel_->setText(texts_.refreshing); break;
    }
    if (state == RefreshState::Refreshing) {
        // The arrow is reset without animation while it is hidden, so it reappears at rest when
        // the refresh ends.
        View::performWithoutAnimation([&] { arrow_->setTransform(ui::AffineTransform::identity()); });
        arrow_->setHidden(true);
        spinner_->startAnimating();
    } else {
        spinner_->stopAnimating();
        arrow_->setHidden(false);
        turnArrow(state == RefreshState::Pulling);
    }
    stateDidChange(old);
}

void RefreshComponent::turnArrow(bool turned) {
    const auto target = turned ? ui::AffineTransform::makeRotation(std::numbers::pi) : ui::AffineTransform::identity();
    // A transform already in place is skipped, so the turn animation does not restart on every
    // drag event.
    if (arrow_->transform() == target) return;
    View::animateWithDuration(kArrowSeconds, [&] { arrow_->setTransform(target); });
}

void RefreshComponent::placeInScrollView() {
    auto scrollView = scrollView_.lock();
    if (!scrollView) return;
    const ui::Rect want = frameInScrollView(*scrollView, ownInset_);
    // The frame is set without animation so the control does not slide when this runs inside an
    // inset animation.
    if (frame() != want) View::performWithoutAnimation([&] { setFrame(want); });
}

ui::Rect RefreshComponent::stateLabelFrame() const { return {0, 0, bounds().width(), height_}; }

void RefreshComponent::layoutSubviews() {
    placeInScrollView();
    View::performWithoutAnimation([&] {
        stateLabel_->setFrame(stateLabelFrame());
        // For a control 320 wide and 60 high, the arrow and the spinner sit at (60, 30).
        const ui::Point indicator{bounds().width() / 2 - kIndicatorOffset, height_ / 2};
        arrow_->setCenter(indicator);
        spinner_->setCenter(indicator);
    });
    // FIXME: the scroll view does not announce a new content size (a reload), so the control
    // looks at it again at every layout pass.
    setNeedsLayout();
}

}  // namespace sdk
