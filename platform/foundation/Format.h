#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ns {

// One argument of a formatted text. "%@" prints a text as it is and an absent value as
// "(null)", as the phone's formatting does; numbers print the same under every locale.
class FormatArg {
public:
    FormatArg(std::nullopt_t) {}
    FormatArg(const char* s) { if (s) value_ = std::string(s); }
    FormatArg(std::string s) : value_(std::move(s)) {}
    FormatArg(std::string_view s) : value_(std::string(s)) {}
    FormatArg(const std::optional<std::string>& s) { if (s) value_ = *s; }
    FormatArg(bool v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(int v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : value_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long v) : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long long v) : value_(static_cast<std::uint64_t>(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(float v) : value_(static_cast<double>(v)) {}

    const auto& value() const { return value_; }

private:
    std::variant<std::monostate, std::string, std::int64_t, std::uint64_t, double> value_;
};

// Formats with the conversions %@ %s %d %i %u %ld %lld %lu %llu %zu %x %X %f %.Nf %g %e %c %%
// (flags and width allowed). The format is the program's own text; outside text is only ever
// an argument. A missing argument prints as "(null)" for %@ and 0 for numbers.
std::string format(std::string_view fmt, const std::vector<FormatArg>& args);

template <typename... Args>
std::string stringWithFormat(std::string_view fmt, Args&&... args) {
    return format(fmt, std::vector<FormatArg>{FormatArg(std::forward<Args>(args))...});
}

// The "%@" text of an optional value.
inline std::string describe(const std::optional<std::string>& s) { return s ? *s : "(null)"; }

}  // namespace ns
