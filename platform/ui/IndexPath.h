#pragma once

#include <compare>
#include <iosfwd>

namespace ui {

// A row in a section of a table.
struct IndexPath {
    long section = 0;
    long row = 0;

    static IndexPath indexPathForRow(long row, long section) { return {section, row}; }
    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

}  // namespace ui
