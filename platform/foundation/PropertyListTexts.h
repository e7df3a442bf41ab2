#pragma once

#include <string_view>

namespace ns {

// Looks at the texts of a property list file before libplist reads it, since libplist cuts a
// text at a NUL and aborts on a key holding one. The binary form ("bplist00"): false when its
// table of objects is out of bounds, a text holds a NUL, or a UTF-16 text has an unpaired
// surrogate (it has no UTF-8 form). Any other form is text, where a NUL byte is never allowed.
bool propertyListTextsAreClean(std::string_view bytes);

}  // namespace ns
