#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace ui {

// The 44-point bar under the status bar that shows the top screen's title.
class NavigationBar : public View {
public:
    explicit NavigationBar(const Rect& frame);
    static constexpr double kHeight = 44;

    std::optional<std::string> title() const { return titleLabel_->text(); }
    void setTitle(std::optional<std::string> title) { titleLabel_->setText(std::move(title)); }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> titleLabel_;
};

}  // namespace ui
