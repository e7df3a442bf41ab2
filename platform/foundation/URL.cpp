/*
 * Parses an address text by hand into scheme, authority, path, query and fragment, checking each
 * part's characters and escapes, and hands only the authority to libcurl's parser to get host and
 * port. The parts are kept as written. path() and queryDictionary() decode escapes only when
 * asked, and keep the raw text when decoding fails. fileURLWithPath builds a URL directly from a
 * percent-encoded absolute path, without parsing.
 */
#include "platform/foundation/URL.h"

#include <curl/curl.h>

#include <charconv>
#include <filesystem>
#include <memory>

#include "platform/foundation/PercentEncoding.h"

namespace ns {

namespace {

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Every character allowed in an address, every "%" starting an escape; brackets only around
// an IPv6 host.
bool isValidPart(std::string_view part, bool authority) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            // An escape needs two hex digits after the "%": in "ab%4", i + 2 is 4, not below the
            // size 4, so it fails.
            if (i + 2 >= part.size() || !isHex(part[i + 1]) || !isHex(part[i + 2])) return false;
            i += 2;
        } else if (!(isAllowedInURLQuery(c) || (authority && (c == '[' || c == ']')))) {
            return false;
        }
    }
    return true;
}

bool isValidScheme(std::string_view s) {
    if (s.empty() || !isAlpha(s[0])) return false;
    for (char c : s) {
        if (!(isAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return false;
    }
    return true;
}

// Cuts s at the first of the stop characters; answers the part before it.
std::string_view takeUntil(std::string_view& s, std::string_view stops) {
    // find_first_of answers npos when no stop occurs, and min turns that into the whole rest:
    // "a/b" with "/" gives "a" and leaves "/b", the stop kept.
    const auto end = std::min(s.find_first_of(stops), s.size());
    const auto head = s.substr(0, end);
    s.remove_prefix(end);
    return head;
}

struct CurlUrlDeleter {
    void operator()(CURLU* h) const { curl_url_cleanup(h); }
};

std::optional<std::string> curlPart(CURLU* h, CURLUPart part) {
    char* value = nullptr;
    // A missing part, such as no port, answers nothing.
    if (curl_url_get(h, part, &value, 0) != CURLUE_OK || !value) return std::nullopt;
    std::string out(value);
    curl_free(value);
    return out;
}

}  // namespace

std::optional<URL> URL::URLWithString(std::string_view text) {
    if (text.empty()) return std::nullopt;
    URL url;
    url.text_ = std::string(text);
    std::string_view rest = text;

    // Only a colon before every "/", "?" and "#" starts a scheme: "http:x" has one, "a/b:c" has
    // none.
    const auto firstDelimiter = rest.find_first_of(":/?#");
    if (firstDelimiter != std::string_view::npos && rest[firstDelimiter] == ':') {
        // A colon before any "/" must end a scheme: a relative path may not have one there.
        const auto scheme = rest.substr(0, firstDelimiter);
        if (!isValidScheme(scheme)) return std::nullopt;
        url.scheme_ = std::string(scheme);
        rest.remove_prefix(firstDelimiter + 1);
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const auto authority = takeUntil(rest, "/?#");
        if (!isValidPart(authority, true) || !url.parseAuthority(authority)) return std::nullopt;
    }
    const auto path = takeUntil(rest, "?#");
    if (!isValidPart(path, false)) return std::nullopt;
    url.rawPath_ = std::string(path);
    if (rest.starts_with('?')) {
        rest.remove_prefix(1);
        const auto query = takeUntil(rest, "#");
        if (!isValidPart(query, false)) return std::nullopt;
        url.query_ = std::string(query);
    }
    if (rest.starts_with('#')) {
        rest.remove_prefix(1);
        if (!isValidPart(rest, false)) return std::nullopt;
        url.fragment_ = std::string(rest);
    }
    return url;
}

// Host and port through libcurl's parser, which checks the host's form and the port's range.
bool URL::parseAuthority(std::string_view authority) {
    if (authority.empty()) return true;
    std::unique_ptr<CURLU, CurlUrlDeleter> h(curl_url());
    if (!h) return false;
    // The authority is wrapped in a full http address so libcurl parses it alone; the scheme
    // chosen here never reaches the URL.
    const std::string probe = "http://" + std::string(authority) + "/";
    if (curl_url_set(h.get(), CURLUPART_URL, probe.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return false;

    auto host = curlPart(h.get(), CURLUPART_HOST);
    // libcurl answers an IPv6 host with its brackets: "[::1]" is stored as "::1".
    if (host && host->size() >= 2 && host->front() == '[' && host->back() == ']') {
        host = host->substr(1, host->size() - 2);
    }
    if (host && !host->empty()) host_ = std::move(host);

    if (const auto port = curlPart(h.get(), CURLUPART_PORT)) {
        int value = 0;
        // The whole port text must be digits that fit an int, or the address is refused.
        const auto [ptr, ec] = std::from_chars(port->data(), port->data() + port->size(), value);
        if (ec != std::errc() || ptr != port->data() + port->size()) return false;
        port_ = value;
    }
    return true;
}

URL URL::fileURLWithPath(std::string_view path) {
    std::string absolute(path);
    if (!absolute.starts_with('/')) {
        std::error_code ec;
        const auto cwd = std::filesystem::current_path(ec);
        // Without a current directory the root is the base; a base already ending in "/" gets none
        // added, so "a" under "/" gives "/a".
        const std::string base = ec ? std::string("/") : cwd.string();
        absolute = absolute.empty() ? base : base + (base.ends_with('/') ? "" : "/") + absolute;
    }
    URL url;
    url.scheme_ = "file";
    url.rawPath_ = percentEncodePath(absolute);
    url.text_ = "file://" + url.rawPath_;
    return url;
}

std::string URL::path() const {
    std::string decoded = stringByRemovingPercentEncoding(rawPath_).value_or(rawPath_);
    // Only one trailing "/" is dropped: "/a//" becomes "/a/".
    if (decoded.size() > 1 && decoded.ends_with('/')) decoded.pop_back();
    return decoded;
}

std::vector<std::string> URL::pathComponents() const {
    const std::string p = path();
    std::vector<std::string> components;
    if (p.starts_with('/')) components.emplace_back("/");
    std::string_view rest = p;
    while (!rest.empty()) {
        const auto name = takeUntil(rest, "/");
        // Empty names between doubled slashes are skipped: "/a//b" gives "/", "a", "b".
        if (!name.empty()) components.emplace_back(name);
        if (!rest.empty()) rest.remove_prefix(1);
    }
    return components;
}

std::string URL::lastPathComponent() const {
    const auto components = pathComponents();
    return components.empty() ? std::string() : components.back();
}

bool URL::isFileURL() const {
    if (!scheme_ || scheme_->size() != 4) return false;
    std::string lower = *scheme_;
    // OR with 0x20 lowercases ASCII letters, so "FILE" and "File" both match; the length check
    // comes first.
    for (char& c : lower) c = static_cast<char>(c | 0x20);
    return lower == "file";
}

std::map<std::string, std::string> URL::queryDictionary() const {
    std::map<std::string, std::string> items;
    if (!query_) return items;
    std::string_view rest = *query_;
    const auto decode = [](std::string_view s) {
        return stringByRemovingPercentEncoding(s).value_or(std::string(s));
    };
    while (!rest.empty()) {
        std::string_view item = takeUntil(rest, "&");
        if (!rest.empty()) rest.remove_prefix(1);
        // Empty items from "&&" or a trailing "&" are skipped; the key ends at the first "=", so
        // "k=x=y" maps k to "x=y".
        if (item.empty()) continue;
        const auto key = takeUntil(item, "=");
        if (!item.empty()) item.remove_prefix(1);
        // Keys and values whose escapes do not decode are kept as written.
        items[decode(key)] = decode(item);
    }
    return items;
}

}  // namespace ns
