/*
 * Renders a printf-style format against a list of tagged arguments, one conversion at a time,
 * under a temporary "C" locale for the calling thread. format walks the text, copies plain
 * characters, collects the flags, width and precision after each '%', skips length letters, and
 * takes the next argument in order. textOf, intOf and doubleOf turn whatever an argument holds
 * into the type the conversion needs, and printfOne runs a single snprintf with a rebuilt spec. An
 * unknown conversion is copied back as written and uses no argument.
 */
#include "platform/foundation/Format.h"

#include <cstdio>
#include <locale.h>

namespace ns {

namespace {

// printf under the "C" locale for this thread, so a decimal-comma locale changes no text.
class CLocale {
public:
    // c_ is declared before old_, so it is made first. When newlocale fails, c_ is null, uselocale
    // is never called and the destructor restores nothing; printing then uses the thread's current
    // locale.
    CLocale() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), old_(c_ ? uselocale(c_) : nullptr) {}
    ~CLocale() {
        if (c_) {
            uselocale(old_);
            freelocale(c_);
        }
    }
    // A copy would restore and free the same locale twice.
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    locale_t c_;
    locale_t old_;
};

// snprintf returns the full length even when it truncates. So n=200 leads to a 201-byte string
// (room for the terminator), a second print into it, and a resize that drops the terminator. A
// negative n gives empty text.
std::string printfOne(const std::string& spec, auto value) {
    char buf[128];
    int n = std::snprintf(buf, sizeof buf, spec.c_str(), value);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<size_t>(n));
    return out;
}

// An absent argument and an empty variant both print "(null)". Doubles go through %g, so 1.5 gives
// "1.5" and 1e20 gives "1e+20".
std::string textOf(const FormatArg* arg) {
    if (!arg) return "(null)";
    const auto& v = arg->value();
    if (auto s = std::get_if<std::string>(&v)) return *s;
    if (auto i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (auto u = std::get_if<std::uint64_t>(&v)) return std::to_string(*u);
    if (auto d = std::get_if<double>(&v)) return printfOne("%g", *d);
    return "(null)";
}

// A uint64 above the int64 range wraps negative here; %u casts it back to unsigned long long, so
// the bits survive. NaN (the only value not equal to itself) gives 0, 2.9 gives 2, and text gives
// 0.
std::int64_t intOf(const FormatArg* arg) {
    if (!arg) return 0;
    const auto& v = arg->value();
    if (auto i = std::get_if<std::int64_t>(&v)) return *i;
    if (auto u = std::get_if<std::uint64_t>(&v)) return static_cast<std::int64_t>(*u);
    if (auto d = std::get_if<double>(&v)) return (*d == *d) ? static_cast<std::int64_t>(*d) : 0;
    return 0;
}

// Text and absent arguments give 0.0.
double doubleOf(const FormatArg* arg) {
    if (!arg) return 0;
    const auto& v = arg->value();
    if (auto d = std::get_if<double>(&v)) return *d;
    if (auto i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto u = std::get_if<std::uint64_t>(&v)) return static_cast<double>(*u);
    return 0;
}

}  // namespace

std::string format(std::string_view fmt, const std::vector<FormatArg>& args) {
    // Held for the whole call, so every snprintf prints '.' as the decimal point.
    CLocale cLocale;
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t next = 0;
    // Arguments are handed out left to right. Past the end, take returns null, which the coercions
    // turn into "(null)" or 0.
    auto take = [&]() -> const FormatArg* { return next < args.size() ? &args[next++] : nullptr; };

    for (size_t i = 0; i < fmt.size(); ++i) {
        const char c = fmt[i];
        if (c != '%') {
            out += c;
            continue;
        }
        size_t j = i + 1;
        std::string flags;
        // The set includes digits and '.', so width and precision such as "-8" or ".2" are
        // gathered into the same spec string.
        while (j < fmt.size() && std::string_view("-+ #0.123456789").find(fmt[j]) != std::string_view::npos) {
            flags += fmt[j++];
        }
        std::string length;
        while (j < fmt.size() && (fmt[j] == 'l' || fmt[j] == 'h' || fmt[j] == 'z' || fmt[j] == 'q')) length += fmt[j++];
        // A '%' whose spec runs to the end, such as a trailing "%.2", is copied as it stands and
        // ends the output.
        if (j >= fmt.size()) {
            out.append(fmt.substr(i));
            break;
        }
        const char conv = fmt[j];
        // Moves i onto the conversion character, so the loop's ++i resumes just after it.
        i = j;
        switch (conv) {
        case '%': out += '%'; break;
        case '@':
        case 's': {
            const std::string text = textOf(take());
            // With flags, for example "%-10@", the text is padded through "%-10s"; without flags
            // it is appended directly.
            out += flags.empty() ? text : printfOne("%" + flags + "s", text.c_str());
            break;
        }
        case 'd': case 'i':
            // Length letters are dropped and the value is always printed as long long, so "%d",
            // "%ld" and "%lld" behave alike.
            out += printfOne("%" + flags + "lld", static_cast<long long>(intOf(take())));
            break;
        case 'u': case 'x': case 'X': case 'o':
            // conv follows "ll", so "%08x" becomes "%08llx".
            out += printfOne("%" + flags + "ll" + conv, static_cast<unsigned long long>(intOf(take())));
            break;
        case 'c':
            // Ignores flags and keeps only the low byte of the value.
            out += static_cast<char>(intOf(take()));
            break;
        case 'f': case 'F': case 'g': case 'G': case 'e': case 'E':
            // For example, "%.2f" with 3.14159 gives "3.14" under any locale.
            out += printfOne("%" + flags + conv, doubleOf(take()));
            break;
        // For example, "%k" prints "%k" and leaves the argument for the next conversion.
        default:
            out += '%';
            out += flags + length;
            out += conv;
            break;
        }
    }
    return out;
}

}  // namespace ns
