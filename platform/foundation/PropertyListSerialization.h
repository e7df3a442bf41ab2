#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/foundation/PlistValue.h"

namespace ns {

// Property lists to and from bytes and files, in the phone's XML or binary form (libplist).
class PropertyListSerialization {
public:
    // The XML form keeps dates to the whole second, the binary form to the microsecond.
    enum class Format { Xml, Binary };

    // How many arrays and dictionaries may nest in one another: far more than any file of the
    // system holds (a few levels), far less than would strain a stack.
    static constexpr int kMaximumNesting = 100;

    // Nothing when the bytes are not a property list in either form, hold a text (a value or a
    // key) that is not UTF-8 or has a NUL in it (such a text cannot be kept as it is), or nest
    // deeper than kMaximumNesting. The nesting is checked before libplist reads the bytes.
    static std::optional<PlistValue> propertyListWithData(std::string_view bytes);
    // Nothing when the value is nothing or not valid (below). Nothing inside arrays and
    // dictionaries is left out, since a property list has no way to hold it. The cost grows with
    // the size of the value alone.
    static std::optional<std::string> dataWithPropertyList(const PlistValue& value, Format format = Format::Xml);
    // Whether every text in the value, keys included, is UTF-8 without NUL and the value nests no
    // deeper than kMaximumNesting: what both forms can hold and give back unchanged.
    static bool isValidPropertyList(const PlistValue& value);

    static std::optional<PlistValue> readFile(const std::string& path);
    // Written atomically, so a crash never leaves half a file behind.
    static bool writeFile(const std::string& path, const PlistValue& value, mode_t mode = 0644,
                          Format format = Format::Xml);
};

}  // namespace ns
