/*
 * Takes the system wall clock, truncated to whole microseconds, as fractional seconds since 1970
 * for Date::now.
 */
#include "platform/foundation/Date.h"

#include <chrono>

namespace ns {

Date Date::now() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count();
    return Date(static_cast<double>(micros) / 1e6);
}

}  // namespace ns
