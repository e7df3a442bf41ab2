#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/IndexPath.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableViewCell.h"

namespace ui {

class TableView;

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual long numberOfRowsInSection(TableView& tableView, long section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) = 0;
};

class TableViewDelegate : public ScrollViewDelegate {
public:
    // Absent: the table's rowHeight.
    virtual std::optional<double> heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
        return std::nullopt;
    }
    virtual void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {}
};

enum class TableViewCellSeparatorStyle { None = 0, SingleLine = 1 };

// A table of one section. Only the rows that intersect the bounds have cells; a cell that
// scrolls out goes back to the reuse pool of its identifier. Row heights are asked for when
// the data is (re)loaded. Data source and delegate are held weakly.
class TableView : public ScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<TableViewCell>(const std::string& reuseIdentifier)>;

    static std::shared_ptr<TableView> create(const Rect& frame = {}) { return std::make_shared<TableView>(frame); }
    explicit TableView(const Rect& frame = {});

    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    std::shared_ptr<TableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setTableDelegate(std::weak_ptr<TableViewDelegate> delegate);
    std::shared_ptr<TableViewDelegate> tableDelegate() const { return tableDelegate_.lock(); }

    void registerClass(const std::string& reuseIdentifier, CellFactory factory);
    // Registers T, built with T::initWithStyle(Default, identifier).
    template <class T>
    void registerClass(const std::string& reuseIdentifier) {
        registerClass(reuseIdentifier, [](const std::string& id) -> std::shared_ptr<TableViewCell> {
            return T::initWithStyle(TableViewCellStyle::Default, id);
        });
    }
    // A waiting cell of the identifier, else a new one of the registered class, else nothing.
    std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& reuseIdentifier);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double h) { rowHeight_ = h; }
    TableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(TableViewCellSeparatorStyle s) { separatorStyle_ = s; }

    // Asks the data source again; the offset stays (within the new limits) and a row that
    // stays visible keeps its cell.
    void reloadData();
    long numberOfRowsInSection(long section) const { return section == 0 ? static_cast<long>(heights_.size()) : 0; }
    // The cell of a visible row, or nothing.
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(const IndexPath& indexPath) const;
    std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::optional<IndexPath> indexPathForRowAtPoint(Point p) const;
    // In the table's content coordinates; the null rectangle for a row that does not exist.
    Rect rectForRowAtIndexPath(const IndexPath& indexPath) const;

    void selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated);
    void deselectRowAtIndexPath(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    void didScroll() override;

private:
    struct Pooled {
        std::shared_ptr<TableViewCell> cell;
        long lastRow;
    };
    void updateVisibleCells();
    void enqueue(long row, const std::shared_ptr<TableViewCell>& cell);
    std::pair<long, long> visibleRange() const;
    void placeCell(long row, const std::shared_ptr<TableViewCell>& cell);

    std::weak_ptr<TableViewDataSource> dataSource_;
    std::weak_ptr<TableViewDelegate> tableDelegate_;
    std::map<std::string, CellFactory> factories_;
    std::map<std::string, std::vector<Pooled>> pool_;
    std::map<long, std::shared_ptr<TableViewCell>> visible_;
    std::vector<double> heights_;
    std::vector<double> tops_;
    double rowHeight_ = 44;
    TableViewCellSeparatorStyle separatorStyle_ = TableViewCellSeparatorStyle::SingleLine;
    std::optional<IndexPath> selected_;
    std::optional<long> pressedRow_;
    long requestingRow_ = -1;
    bool updating_ = false;
};

}  // namespace ui
