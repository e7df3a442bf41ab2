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

    // Nothing when the bytes are not a property list in either form.
    static std::optional<PlistValue> propertyListWithData(std::string_view bytes);
    // Nothing when the value is nothing. Nothing inside arrays and dictionaries is left out,
    // since a property list has no way to hold it.
    static std::optional<std::string> dataWithPropertyList(const PlistValue& value, Format format = Format::Xml);

    static std::optional<PlistValue> readFile(const std::string& path);
    // Written atomically, so a crash never leaves half a file behind.
    static bool writeFile(const std::string& path, const PlistValue& value, mode_t mode = 0644,
                          Format format = Format::Xml);
};

}  // namespace ns
