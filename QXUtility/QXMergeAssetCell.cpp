/*
 * Builds a shared merge cell; the range is stored as given, without checks.
 */
#include "QXUtility/QXMergeAssetCell.h"

namespace QXUtility {

std::shared_ptr<QXMergeAssetCell> QXMergeAssetCell::initWithUrl(ns::URL url, std::string type, ui::Size range) {
    return std::make_shared<QXMergeAssetCell>(std::move(url), std::move(type), range);
}

}  // namespace QXUtility
