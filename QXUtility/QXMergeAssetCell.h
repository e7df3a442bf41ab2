#pragma once

#include <memory>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/ui/Geometry.h"

namespace QXUtility {

// One piece of a two-asset merge: the source, the media type of the track taken from it, and the
// part taken (width = start, height = end, in seconds).
class QXMergeAssetCell {
public:
    static std::shared_ptr<QXMergeAssetCell> initWithUrl(ns::URL url, std::string type, ui::Size range);
    QXMergeAssetCell(ns::URL url, std::string type, ui::Size range)
        : url_(std::move(url)), type_(std::move(type)), range_(range) {}

    const ns::URL& url() const { return url_; }
    void setUrl(ns::URL url) { url_ = std::move(url); }
    const std::string& type() const { return type_; }
    void setType(std::string type) { type_ = std::move(type); }
    ui::Size range() const { return range_; }
    void setRange(ui::Size range) { range_ = range; }

    // In seconds: the range's end minus its start.
    double length() const { return range_.height - range_.width; }

private:
    ns::URL url_;
    std::string type_;
    ui::Size range_;
};

}  // namespace QXUtility
