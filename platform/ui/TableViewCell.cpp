/*
 * Builds a cell with a 320 by 44 frame, a white background and a content view that layout keeps
 * filling the cell's bounds.
 */
#include "platform/ui/TableViewCell.h"

namespace ui {

TableViewCell::TableViewCell(TableViewCellStyle, std::optional<std::string> reuseIdentifier)
    : View(Rect{0, 0, 320, 44}), reuseIdentifier_(std::move(reuseIdentifier)), contentView_(std::make_shared<View>(bounds())) {
    setBackgroundColor(Color::whiteColor());
    addSubview(contentView_);
}

void TableViewCell::layoutSubviews() { contentView_->setFrame(bounds()); }

}  // namespace ui
