#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ns {

// An address as the phone's URL class sees it: the text it was made from, split into scheme,
// host, port, path, query and fragment. Only texts that are valid addresses make a URL: no
// spaces, no characters beyond ASCII, every "%" followed by two hexadecimal digits. A text
// without a scheme is a relative address (a bare path, for instance).
class URL {
public:
    static std::optional<URL> URLWithString(std::string_view text);
    // The file address of a path; a relative path is taken from the current directory.
    static URL fileURLWithPath(std::string_view path);

    const std::string& absoluteString() const { return text_; }
    const std::optional<std::string>& scheme() const { return scheme_; }
    const std::optional<std::string>& host() const { return host_; }
    std::optional<int> port() const { return port_; }
    // The path with its escapes decoded and without a trailing "/" (the root stays "/").
    std::string path() const;
    // Query and fragment as written, escapes kept.
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // "/" first for an absolute path, then each name: "/a/b" gives "/", "a", "b".
    std::vector<std::string> pathComponents() const;
    std::string lastPathComponent() const;
    bool isFileURL() const;

    // The query split at "&" and "=", keys and values with their escapes decoded; an item
    // without "=" has the empty value, and of repeated keys the last one counts.
    std::map<std::string, std::string> queryDictionary() const;

private:
    URL() = default;
    bool parseAuthority(std::string_view authority);

    std::string text_;
    std::optional<std::string> scheme_;
    std::optional<std::string> host_;
    std::optional<int> port_;
    std::string rawPath_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace ns
