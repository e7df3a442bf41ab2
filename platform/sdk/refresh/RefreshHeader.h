#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/sdk/refresh/RefreshComponent.h"

namespace sdk {

// The pull-down control above the first row: arrow, spinner, state line and, below it, the
// time of the last completed refresh. When a refresh ends the header records the time in the
// app's preferences, so the line survives a restart.
//
// Attach it with attachHeader(scrollView, header); the scroll view then owns it.
class RefreshHeader : public RefreshComponent {
public:
    static constexpr double kHeight = 54;
    static constexpr const char* kLastUpdatedTimeKey = "RefreshHeaderLastUpdatedTime";

    static std::shared_ptr<RefreshHeader> headerWithRefreshingBlock(RefreshingBlock block);

    // With automatic alpha the header shows as much as it is pulled (pull / height, at most 1)
    // while it is not refreshing, 1 while it refreshes and 0 again once it has ended.
    bool automaticallyChangeAlpha() const { return automaticAlpha_; }
    void setAutomaticallyChangeAlpha(bool automatic);

    const std::shared_ptr<ui::Label>& lastUpdatedTimeLabel() const { return lastUpdatedLabel_; }
    // Where "now" comes from for the record and the line; the wall clock by default.
    void setDateSource(std::function<ns::Date()> now);

    // "最后更新：" and the time of the record in the given zone (the device's when absent):
    // "今天 HH:mm" on the current calendar day, "MM-dd HH:mm" in the current year, else
    // "yyyy-MM-dd HH:mm"; "最后更新：无记录" with no record.
    static std::string lastUpdatedText(const std::optional<ns::Date>& updated, const ns::Date& now,
                                       const std::optional<std::string>& timeZone = std::nullopt);

    explicit RefreshHeader(RefreshingBlock block);

    void layoutSubviews() override;

protected:
    double pullDistance(const ui::ScrollView& scrollView) const override;
    ui::Rect frameInScrollView(const ui::ScrollView& scrollView, double ownInset) const override;
    void changeInset(ui::ScrollView& scrollView, double delta, bool refreshing) override;
    ui::Rect stateLabelFrame() const override;
    void pullDidChange(double pull, bool released) override;
    void stateDidChange(RefreshState old) override;
    void refreshingWillAnimate(bool refreshing) override;

private:
    friend void attachHeader(const std::shared_ptr<ui::ScrollView>&, const std::shared_ptr<RefreshHeader>&);
    void updateLastUpdatedText();

    bool automaticAlpha_ = false;
    std::function<ns::Date()> now_;
    std::shared_ptr<ui::Label> lastUpdatedLabel_;
};

// Puts the header above the scroll view's content; the scroll view owns it from then on.
void attachHeader(const std::shared_ptr<ui::ScrollView>& scrollView, const std::shared_ptr<RefreshHeader>& header);

}  // namespace sdk
