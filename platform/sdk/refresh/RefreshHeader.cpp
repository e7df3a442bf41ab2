/*
 * Builds the pull-down refresh header on RefreshComponent. It supplies the geometry hooks (how far
 * the content is pulled past its top, where the control sits, how the top inset moves) and adds a
 * second line for the time of the last refresh. That time comes from now_, the wall clock unless
 * setDateSource swaps it, and is kept in the standard user defaults under kLastUpdatedTimeKey.
 * stateDidChange writes the record when a refresh returns to idle and redraws the line on every
 * state change. With automatic alpha, pullDidChange fades the header with the pull and
 * refreshingWillAnimate sets it for the refresh itself.
 */
#include "platform/sdk/refresh/RefreshHeader.h"

#include <algorithm>

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace sdk {

namespace {

const RefreshTexts kHeaderTexts{"下拉可以刷新", "松开立即刷新", "正在刷新数据中..."};

// Seconds since 1970 as stored by stateDidChange; with nothing stored the answer is nullopt, which
// lastUpdatedText shows as the no-record line.
std::optional<ns::Date> recordedUpdate() {
    auto seconds = ns::UserDefaults::standardUserDefaults()->dateForKey(RefreshHeader::kLastUpdatedTimeKey);
    if (!seconds) return std::nullopt;
    return ns::Date(*seconds);
}

}  // namespace

std::shared_ptr<RefreshHeader> RefreshHeader::headerWithRefreshingBlock(RefreshingBlock block) {
    return std::make_shared<RefreshHeader>(std::move(block));
}

// Members are built in declaration order (now_, then the label), so both exist before the body
// draws the first line.
RefreshHeader::RefreshHeader(RefreshingBlock block)
    : RefreshComponent(kHeight, kHeaderTexts, ArrowDirection::Down, std::move(block)),
      now_([] { return ns::Date::now(); }),
      lastUpdatedLabel_(makeLineLabel()) {
    addSubview(lastUpdatedLabel_);
    updateLastUpdatedText();
}

void attachHeader(const std::shared_ptr<ui::ScrollView>& scrollView, const std::shared_ptr<RefreshHeader>& header) {
    if (header) header->attachTo(scrollView);
}

// A null source is ignored so now_ stays callable; a new source redraws the line at once.
void RefreshHeader::setDateSource(std::function<ns::Date()> now) {
    if (!now) return;
    now_ = std::move(now);
    updateLastUpdatedText();
}

// While refreshing, refreshingWillAnimate owns the alpha, so it is left alone. Switching on
// recomputes the alpha from the current pull, or from 0 when the header is not attached.
void RefreshHeader::setAutomaticallyChangeAlpha(bool automatic) {
    automaticAlpha_ = automatic;
    if (isRefreshing()) return;
    if (!automatic) {
        setAlpha(1);
        return;
    }
    auto scrollView = this->scrollView();
    pullDidChange(scrollView ? pullDistance(*scrollView) : 0, false);
}

// Positive once the content is pulled below its resting top: a minimum offset of -64 and an offset
// of -100 give 36.
double RefreshHeader::pullDistance(const ui::ScrollView& scrollView) const {
    return scrollView.minimumContentOffset().y - scrollView.contentOffset().y;
}

ui::Rect RefreshHeader::frameInScrollView(const ui::ScrollView& scrollView, double) const {
    return {0, -kHeight, scrollView.bounds().width(), kHeight};
}

void RefreshHeader::changeInset(ui::ScrollView& scrollView, double delta, bool refreshing) {
    ui::EdgeInsets insets = scrollView.contentInset();
    insets.top += delta;
    scrollView.setContentInset(insets);
    // A finger on the content keeps it where it is.
    if (scrollView.isDragging()) return;
    const ui::Point offset = scrollView.contentOffset();
    // Refreshing pins the offset to -insets.top so the whole header shows; otherwise content
    // pulled further than that is brought back to it.
    if (refreshing || offset.y < -insets.top) scrollView.setContentOffset({offset.x, -insets.top});
}

ui::Rect RefreshHeader::stateLabelFrame() const { return {0, 0, bounds().width(), kHeight / 2}; }

void RefreshHeader::pullDidChange(double pull, bool released) {
    if (!automaticAlpha_ || isRefreshing()) return;
    // A pull of 27 gives 0.5, 60 gives 1, and a negative pull (content scrolled up) gives 0.
    const double alpha = std::clamp(pull / kHeight, 0.0, 1.0);
    auto scrollView = this->scrollView();
    const auto* bounce = scrollView ? scrollView->animationForKey("bounds") : nullptr;
    const ns::Nanos now = ns::RunLoop::main().now();
    if (released && bounce && bounce->isRunning(now)) {
        // Fade out as the content springs back rather than all at once.
        View::animateWithDuration(ns::toSeconds(bounce->end() - now), [&] { setAlpha(alpha); });
    } else {
        setAlpha(alpha);
    }
}

void RefreshHeader::stateDidChange(RefreshState old) {
    if (old == RefreshState::Refreshing && state() == RefreshState::Idle) {
        // Only the Refreshing to Idle step counts as a completed refresh, so the record is never
        // written by a pull that is let go early.
        ns::UserDefaults::standardUserDefaults()->setDate(now_().timeIntervalSince1970(), kLastUpdatedTimeKey);
    }
    updateLastUpdatedText();
}

void RefreshHeader::refreshingWillAnimate(bool refreshing) {
    if (automaticAlpha_) setAlpha(refreshing ? 1 : 0);
}

void RefreshHeader::layoutSubviews() {
    RefreshComponent::layoutSubviews();
    // The label takes the lower half, below the state label's upper half; without animation so it
    // never slides inside an enclosing animation block.
    View::performWithoutAnimation([&] { lastUpdatedLabel_->setFrame({0, kHeight / 2, bounds().width(), kHeight / 2}); });
}

void RefreshHeader::updateLastUpdatedText() { lastUpdatedLabel_->setText(lastUpdatedText(recordedUpdate(), now_())); }

std::string RefreshHeader::lastUpdatedText(const std::optional<ns::Date>& updated, const ns::Date& now,
                                           const std::optional<std::string>& timeZone) {
    if (!updated) return "最后更新：无记录";
    const ns::DateFormatter day("yyyy-MM-dd", timeZone), year("yyyy", timeZone);
    const char* pattern = "yyyy-MM-dd HH:mm";
    // Comparing formatted strings in one zone means "today" is the same calendar day, not the last
    // 24 hours: an update at 23:50 seen at 00:10 the next day takes the "MM-dd HH:mm" form.
    if (day.stringFromDate(*updated) == day.stringFromDate(now)) {
        pattern = "'今天' HH:mm";
    } else if (year.stringFromDate(*updated) == year.stringFromDate(now)) {
        pattern = "MM-dd HH:mm";
    }
    return "最后更新：" + ns::DateFormatter(pattern, timeZone).stringFromDate(*updated);
}

}  // namespace sdk
