/*
 * Lays out a single-section table inside a scroll view. reloadData asks the data source for the
 * row count and the delegate for heights, and stores them in heights_ and tops_, which every
 * geometric query reads. updateVisibleCells runs on reload, layout and scroll. It finds the
 * visible row range, sends cells of rows that left it to per-identifier pools, and asks the data
 * source for cells of rows that entered it; those cells usually come back through
 * dequeueReusableCellWithIdentifier. The table keeps the selection itself and copies it onto
 * whichever cell shows the selected row.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Touch.h"

namespace ui {

TableView::TableView(const Rect& frame) : ScrollView(frame) {
    setBackgroundColor(Color::whiteColor());
    setAlwaysBounceVertical(true);
}

void TableView::setTableDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    tableDelegate_ = delegate;
    // The table delegate is also the scroll view's delegate; if it has already expired, the scroll
    // delegate is cleared.
    setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate.lock()));
}

void TableView::registerClass(const std::string& reuseIdentifier, CellFactory factory) {
    // A later registration for the same identifier replaces the earlier factory.
    factories_[reuseIdentifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier) {
    // operator[] creates an empty pool for an unknown identifier, so the first request falls
    // through to the factory.
    auto& pool = pool_[reuseIdentifier];
    if (!pool.empty()) {
        // The cell that last showed the row being asked for comes back to it, so a reload
        // leaves a visible row with the same cell.
        auto it = std::find_if(pool.begin(), pool.end(), [this](const Pooled& p) { return p.lastRow == requestingRow_; });
        // With no match, the most recently pooled cell, at the back of the vector, is taken.
        if (it == pool.end()) it = pool.end() - 1;
        auto cell = it->cell;
        pool.erase(it);
        cell->prepareForReuse();
        return cell;
    }
    auto factory = factories_.find(reuseIdentifier);
    // With an empty pool and no usable factory the caller gets nothing and must build its own
    // cell.
    if (factory == factories_.end() || !factory->second) return nullptr;
    return factory->second(reuseIdentifier);
}

void TableView::reloadData() {
    auto ds = dataSource();
    auto del = tableDelegate();
    // A negative count becomes zero; without a data source the table is empty.
    const long n = ds ? std::max(0L, ds->numberOfRowsInSection(*this, 0)) : 0;
    heights_.assign(static_cast<std::size_t>(n), rowHeight_);
    tops_.assign(static_cast<std::size_t>(n), 0);
    double y = 0;
    for (long row = 0; row < n; ++row) {
        double h = rowHeight_;
        if (del) {
            if (auto asked = del->heightForRowAtIndexPath(*this, {0, row})) h = *asked;
        }
        // Negative, NaN and infinite heights become 0, which keeps tops_ non-decreasing for the
        // binary search in visibleRange. For example, heights 44, -5, 30 give tops 0, 44, 44 and a
        // content height of 74.
        if (!(h >= 0) || !std::isfinite(h)) h = 0;
        heights_[static_cast<std::size_t>(row)] = h;
        tops_[static_cast<std::size_t>(row)] = y;
        y += h;
    }
    setContentSize({bounds().width(), y});
    // Every cell goes back to its pool but stays in place until the rows are asked for again.
    auto old = std::move(visible_);
    // A moved-from map is left in an unspecified state, so it is cleared before updateVisibleCells
    // fills it again.
    visible_.clear();
    for (auto& [row, cell] : old) {
        // Cells without a reuse identifier are not pooled; unless the data source hands the same
        // cell back, they are detached below.
        if (cell->reuseIdentifier()) pool_[*cell->reuseIdentifier()].push_back({cell, row});
    }
    updateVisibleCells();
    // Only cells that no visible row took back leave the view hierarchy, so a cell that stays on
    // screen is never detached; the removed ones stay in their pools.
    for (auto& entry : old) {
        const auto& cell = entry.second;
        const bool reused = std::any_of(visible_.begin(), visible_.end(), [&](const auto& v) { return v.second == cell; });
        if (!reused) cell->removeFromSuperview();
    }
}

// Gives the rows meeting the strip from contentOffset.y down one bounds height, as [first, end).
// For example, with 44-point rows, offset 100 and height 200: row 2 (88 to 132) is the first whose
// bottom passes 100, and row 6 (top 264) is the last to start above 300, giving [2, 7).
std::pair<long, long> TableView::visibleRange() const {
    const double top = contentOffset().y, bottom = top + bounds().height();
    const long n = static_cast<long>(heights_.size());
    // The first row whose bottom lies below the top edge.
    long first = 0, lo = 0, hi = n;
    while (lo < hi) {
        const long mid = (lo + hi) / 2;
        // A row whose bottom lies exactly on the top edge counts as scrolled out.
        if (tops_[mid] + heights_[mid] <= top) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    first = lo;
    long end = first;
    while (end < n && tops_[end] < bottom) ++end;
    return {first, end};
}

void TableView::placeCell(long row, const std::shared_ptr<TableViewCell>& cell) {
    cell->setFrame({0, tops_[row], bounds().width(), heights_[row]});
    // Selection is applied again on every placement, so a reused cell does not keep the selected
    // look of the row it showed before.
    cell->setSelected(selected_ && selected_->row == row);
    // Inserted at index 0, beneath the table's other subviews; a cell already in the table keeps
    // its place in the order.
    if (cell->superview().get() != this) insertSubview(cell, 0);
}

void TableView::updateVisibleCells() {
    // updating_ blocks reentry, such as a layout pass or a scroll set off while cells are being
    // placed or built.
    if (updating_) return;
    updating_ = true;
    // Keeps the table alive while data source callbacks run.
    auto keep = shared_from_this();
    const auto [first, end] = visibleRange();
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (it->first < first || it->first >= end) {
            enqueue(it->first, it->second);
            it = visible_.erase(it);
        } else {
            placeCell(it->first, it->second);
            ++it;
        }
    }
    auto ds = dataSource();
    for (long row = first; ds && row < end; ++row) {
        if (visible_.count(row)) continue;
        // Lets dequeueReusableCellWithIdentifier prefer the pooled cell that last showed this row;
        // outside this call it is -1.
        requestingRow_ = row;
        auto cell = ds->cellForRowAtIndexPath(*this, {0, row});
        requestingRow_ = -1;
        // A row that gets no cell stays empty and is asked for again on the next update.
        if (!cell) continue;
        visible_[row] = cell;
        placeCell(row, cell);
    }
    updating_ = false;
}

void TableView::enqueue(long row, const std::shared_ptr<TableViewCell>& cell) {
    cell->removeFromSuperview();
    if (cell->reuseIdentifier()) pool_[*cell->reuseIdentifier()].push_back({cell, row});
}

std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    if (indexPath.section != 0) return nullptr;
    auto it = visible_.find(indexPath.row);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    std::vector<std::shared_ptr<TableViewCell>> out;
    for (const auto& [row, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> out;
    for (const auto& [row, cell] : visible_) out.push_back({0, row});
    return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [row, c] : visible_) {
        if (c.get() == cell) return IndexPath{0, row};
    }
    return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point p) const {
    // A linear scan in content coordinates; a point in no row, or only on zero-height rows, gives
    // nothing.
    for (std::size_t row = 0; row < heights_.size(); ++row) {
        if (p.y >= tops_[row] && p.y < tops_[row] + heights_[row]) return IndexPath{0, static_cast<long>(row)};
    }
    return std::nullopt;
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) const {
    if (indexPath.section != 0 || indexPath.row < 0 || indexPath.row >= static_cast<long>(heights_.size())) return {};
    const auto row = static_cast<std::size_t>(indexPath.row);
    return {0, tops_[row], bounds().width(), heights_[row]};
}

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated) {
    // selected_ is stored even when the row has no visible cell; placeCell applies it once the row
    // appears.
    if (selected_) {
        if (auto cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(false, animated);
    }
    selected_ = indexPath;
    if (selected_) {
        if (auto cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(true, animated);
    }
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    if (selected_ && *selected_ == indexPath) selectRowAtIndexPath(std::nullopt, animated);
}

void TableView::layoutSubviews() {
    // Keeps the content width equal to the bounds width and leaves the height from the last
    // reload.
    setContentSize({bounds().width(), contentSize().height});
    updateVisibleCells();
}

void TableView::didScroll() { updateVisibleCells(); }

void TableView::touchesBegan(const TouchSet& touches, const Event&) {
    if (touches.empty()) return;
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    pressedRow_ = ip ? std::optional<long>(ip->row) : std::nullopt;
    if (pressedRow_) {
        if (auto cell = cellForRowAtIndexPath({0, *pressedRow_})) cell->setHighlighted(true);
    }
}

void TableView::touchesEnded(const TouchSet& touches, const Event&) {
    if (touches.empty() || !pressedRow_) return;
    const long row = *pressedRow_;
    pressedRow_.reset();
    auto cell = cellForRowAtIndexPath({0, row});
    if (cell) cell->setHighlighted(false);
    auto ip = indexPathForRowAtPoint(touches.front()->locationInView(this));
    // Selects only when the touch ends over the row it began on and the table was not dragged; the
    // highlight is cleared either way.
    if (!ip || ip->row != row || isDragging()) return;
    selectRowAtIndexPath(IndexPath{0, row}, false);
    // The selection is set first, so the delegate already sees this row as
    // indexPathForSelectedRow.
    if (auto d = tableDelegate()) d->didSelectRowAtIndexPath(*this, {0, row});
}

void TableView::touchesCancelled(const TouchSet&, const Event&) {
    if (pressedRow_) {
        if (auto cell = cellForRowAtIndexPath({0, *pressedRow_})) cell->setHighlighted(false);
    }
    pressedRow_.reset();
}

}  // namespace ui
