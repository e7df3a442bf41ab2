/*
 * Declares the row view that TableView places, pools and hands out again. A cell has a reuse
 * identifier fixed at construction, a content view for subclasses to fill, and selected and
 * highlighted flags that the table sets as rows are placed, pressed and selected. The base setters
 * only store the flag and ignore animated, so subclasses override them, and prepareForReuse, to
 * change their look.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/View.h"

namespace ui {

enum class TableViewCellStyle { Default = 0 };
enum class TableViewCellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

// One row's view in a table. Subclasses put their views into contentView.
class TableViewCell : public View {
public:
    TableViewCell(TableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    static std::shared_ptr<TableViewCell> initWithStyle(TableViewCellStyle style, std::optional<std::string> reuseIdentifier) {
        return std::make_shared<TableViewCell>(style, std::move(reuseIdentifier));
    }

    // Without an identifier the table never pools the cell.
    const std::optional<std::string>& reuseIdentifier() const { return reuseIdentifier_; }
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    TableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { selectionStyle_ = s; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false) { highlighted_ = highlighted; }
    // Before the table hands the cell out again.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;

private:
    std::optional<std::string> reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    TableViewCellSelectionStyle selectionStyle_ = TableViewCellSelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace ui
