#pragma once

#include <chrono>
#include <clocale>
#include <string>

#include "platform/foundation/Date.h"

namespace testsupport {

// A date from a UTC calendar time, so tests name moments the way people read them.
inline ns::Date utcDate(int y, unsigned month, unsigned day, int h = 0, int m = 0, int s = 0, int millis = 0) {
    using namespace std::chrono;
    const auto t = sys_days{year{y} / month / day} + hours{h} + minutes{m} + std::chrono::seconds{s};
    return ns::Date(static_cast<double>(t.time_since_epoch().count()) + millis / 1000.0);
}

// Switches the process to a C library locale for the scope (e.g. a decimal-comma one) and puts
// the previous one back. An unknown locale leaves the process as it was; installed() tells.
class ScopedCLocale {
public:
    explicit ScopedCLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
        installed_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedCLocale() { std::setlocale(LC_ALL, old_.c_str()); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;
    bool installed() const { return installed_; }

private:
    std::string old_;
    bool installed_ = false;
};

}  // namespace testsupport
