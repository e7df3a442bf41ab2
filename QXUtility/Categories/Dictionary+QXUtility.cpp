/*
 * Serializes a JSON object to compact text. isRepresentable first walks the whole value tree and
 * rejects non-finite floats, binary values and discarded values. Invalid UTF-8 in strings is
 * replaced instead of throwing.
 */
#include "QXUtility/Categories/Dictionary+QXUtility.h"

#include <cmath>

namespace QXCategories {

namespace {

bool isRepresentable(const nlohmann::json& value) {
    if (value.is_number_float()) return std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const auto& element : value) {
            if (!isRepresentable(element)) return false;
        }
    }
    return !value.is_binary() && !value.is_discarded();
}

}  // namespace

std::string toJSONString(const nlohmann::json& dictionary) {
    if (!dictionary.is_object() || !isRepresentable(dictionary)) return {};
    return dictionary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace QXCategories
