/*
 * Renders an Error as text through stringWithFormat, printing (null) when no localized description
 * is set.
 */
#include "platform/foundation/Error.h"

#include "platform/foundation/Format.h"

namespace ns {

std::string Error::description() const {
    if (!localizedDescription) return stringWithFormat("Error Domain=%@ Code=%ld \"(null)\"", domain, code);
    return stringWithFormat("Error Domain=%@ Code=%ld \"%@\"", domain, code, localizedDescription);
}

}  // namespace ns
