#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sdk/refresh/RefreshImages.h"
#include "platform/ui/Color.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

namespace ui {
class PanGestureRecognizer;
}

namespace sdk {

class RefreshSpinner;

enum class RefreshState {
    Idle,        // at rest, or pulled no further than the control's height
    Pulling,     // dragged more than the control's height beyond the edge
    Refreshing,  // released while pulling, or begun by code, until endRefreshing
};

// The state line's text for each state.
struct RefreshTexts {
    std::string idle;
    std::string pulling;
    std::string refreshing;
};

// What a pull-to-refresh control shares: the state machine, the state line, the arrow and the
// spinner, and the extra inset that keeps the control in view while it refreshes.
//
// A control lives as a subview of its scroll view (attachHeader / attachFooter), which owns it.
// It hears drags through a target on the scroll view's pan recognizer, added after the scroll
// view's own, so the content offset is already up to date when the control looks at it.
//
// Contract, all on the main thread:
// - A drag past the control's height turns it to pulling, back within it to idle; released while
//   pulling (or beginRefreshing) it turns to refreshing, its scroll view's inset grows by its
//   height over kInsetInSeconds and then the action is queued on the main queue: it never runs
//   synchronously inside beginRefreshing or the touch that released the drag.
// - endRefreshing returns it to idle and takes the extra inset back over kInsetOutSeconds. On a
//   control that is not refreshing it does nothing. A refresh ended before its inset has grown
//   does not run its action.
class RefreshComponent : public ui::View {
public:
    using RefreshingBlock = std::function<void()>;

    static constexpr double kInsetInSeconds = 0.25;
    static constexpr double kInsetOutSeconds = 0.4;
    static constexpr double kArrowSeconds = 0.25;
    // Arrow and spinner sit this far left of the control's horizontal centre.
    static constexpr double kIndicatorOffset = 100;
    static constexpr double kFontSize = 14;
    static ui::Color textColor() { return ui::Color::rgba(90 / 255.0, 90 / 255.0, 90 / 255.0); }

    ~RefreshComponent() override;

    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
    void beginRefreshing();
    void endRefreshing();

    double height() const { return height_; }
    std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_.lock(); }
    const std::shared_ptr<ui::Label>& stateLabel() const { return stateLabel_; }
    const std::shared_ptr<ui::ImageView>& arrowView() const { return arrow_; }
    const std::shared_ptr<RefreshSpinner>& spinner() const { return spinner_; }

    // Places the control against its edge of the content and lays out its lines.
    void layoutSubviews() override;

protected:
    // At rest the arrow points the way the idle text asks the user to pull; pulling past the
    // height turns it half a turn.
    RefreshComponent(double height, RefreshTexts texts, ArrowDirection restingArrow, RefreshingBlock block);
    // A text line in the controls' look: bold, grey, centred.
    static std::shared_ptr<ui::Label> makeLineLabel();

    // How far the content is pulled beyond the control's edge; negative when it is not.
    virtual double pullDistance(const ui::ScrollView& scrollView) const = 0;
    // The control's frame in the scroll view's content, given the inset it added itself.
    virtual ui::Rect frameInScrollView(const ui::ScrollView& scrollView, double ownInset) const = 0;
    // Adds delta to the control's edge of the inset and moves the offset to match; inside an
    // animation block.
    virtual void changeInset(ui::ScrollView& scrollView, double delta, bool refreshing) = 0;
    // The text area: the whole height, unless a subclass shares it.
    virtual ui::Rect stateLabelFrame() const;
    // Hooks for the header's alpha and last-update line. A pull is reported while the drag
    // moves and once more when it is released without refreshing.
    virtual void pullDidChange(double pull, bool released) {}
    virtual void stateDidChange(RefreshState old) {}
    // Inside the animation blocks that start and end a refresh.
    virtual void refreshingWillAnimate(bool refreshing) {}

    // Becomes a subview of the scroll view and hears its drags; the attach functions of the
    // header and the footer call it.
    void attachTo(const std::shared_ptr<ui::ScrollView>& scrollView);
    double ownInset() const { return ownInset_; }

private:
    void scrollViewPanned(ui::PanGestureRecognizer& pan);
    void setState(RefreshState state);
    void startRefreshing();
    void turnArrow(bool turned);
    void placeInScrollView();

    double height_;
    RefreshTexts texts_;
    RefreshingBlock block_;
    RefreshState state_ = RefreshState::Idle;
    // Each refresh gets a number, so an inset animation that ends after its refresh does not
    // start the action of a later one.
    std::uint64_t refreshSerial_ = 0;
    double ownInset_ = 0;
    std::weak_ptr<ui::ScrollView> scrollView_;
    std::weak_ptr<ui::PanGestureRecognizer> pan_;
    std::shared_ptr<ui::Label> stateLabel_;
    std::shared_ptr<ui::ImageView> arrow_;
    std::shared_ptr<RefreshSpinner> spinner_;
};

}  // namespace sdk
