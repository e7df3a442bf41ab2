#pragma once

#include <cstdint>
#include <string_view>

namespace ns {

// Looks at how deep the arrays and dictionaries of a property-list file nest before libplist
// reads it: libplist reads and frees a tree by recursion, so tens of thousands of levels
// overflow the stack, and its binary reader reads an object again for every reference to it, so
// a few hundred bytes whose containers share children would take it years. False when any path
// from the top holds more than `maximumDepth` containers; for the binary form also when the
// references form a loop, lead outside the file, or would make a tree of more objects than the
// file has bytes (no writer shares a container between two places). The XML form is scanned for
// its array and dict tags, leaving comments, CDATA sections and declarations aside.
bool propertyListNestingIsWithin(std::string_view bytes, int maximumDepth);

}  // namespace ns
