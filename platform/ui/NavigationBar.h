#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

class Image;

// Bar metrics, the phone's numbers: the default bar and the shorter landscape one.
enum class BarMetrics { Default = 0, LandscapePhone = 1 };

// Where a bar sits: attached to the top of the screen, its background reaches up behind the
// status bar (the phone's values).
enum class BarPosition { Any = 0, Top = 2, TopAttached = 3 };

// The 44-point bar under the status bar that shows the top screen's title.
class NavigationBar : public View {
public:
    explicit NavigationBar(const Rect& frame);
    static constexpr double kHeight = 44;

    std::optional<std::string> title() const { return titleLabel_->text(); }
    void setTitle(std::optional<std::string> title) { titleLabel_->setText(std::move(title)); }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

    // A background picture per bar metrics; an empty image takes the bar's own shading away.
    std::shared_ptr<Image> backgroundImage(BarMetrics metrics) const;
    void setBackgroundImage(std::shared_ptr<Image> image, BarMetrics metrics);

    BarPosition barPosition() const { return barPosition_; }
    void setBarPosition(BarPosition position) { barPosition_ = position; }
    // Where the background colour is drawn, in the bar's coordinates for the given bounds: the
    // bounds, grown upward by the status bar's height when the bar is attached to the top.
    Rect backgroundRect(const Rect& bounds) const;

private:
    BarPosition barPosition_ = BarPosition::Any;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Image> backgroundImages_[2];
};

}  // namespace ui
