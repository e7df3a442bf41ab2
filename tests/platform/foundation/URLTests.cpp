/*
 * Tests URL parsing and rejection, path splitting, file URLs, query decoding and the
 * percent-encoding helpers. A URL is built by URLWithString, which returns an empty result for
 * text that is not an address, or by fileURLWithPath. Its accessors return decoded components,
 * while absoluteString returns the text exactly as given. The encoding tests check that each
 * escaper's output decodes back to its input, and that escaped text always parses as an address.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/URL.h"

using ns::URL;

namespace {

using Opt = std::optional<std::string>;

struct ParseCase {
    const char* text;
    Opt scheme;
    Opt host;
    std::optional<int> port;
    std::string path;
    Opt query;
    Opt fragment;
    std::string last;
};

TEST(URL, parsesTheComponentsOfValidAddresses) {
    // The rows show that the path is percent-decoded ("a%20b" becomes "a b") while the host keeps
    // its case. A trailing slash is dropped from "/dir/", but a lone "/" stays and is its own last
    // component. Userinfo and IPv6 brackets are stripped from the host. Text without a scheme
    // parses as a relative path, and a mailto path is everything after the colon.
    const ParseCase cases[] = {
        {"http://127.0.0.1:8080/nc/video/home/0-10.html", "http", "127.0.0.1", 8080, "/nc/video/home/0-10.html",
         {}, {}, "0-10.html"},
        {"https://Example.com/a%20b/c.mp4?x=1&y=2#t=3", "https", "Example.com", {}, "/a b/c.mp4", "x=1&y=2", "t=3",
         "c.mp4"},
        {"http://h", "http", "h", {}, "", {}, {}, ""},
        {"http://h/", "http", "h", {}, "/", {}, {}, "/"},
        {"http://h/dir/", "http", "h", {}, "/dir", {}, {}, "dir"},
        {"http://user:pw@[::1]:9/x", "http", "::1", 9, "/x", {}, {}, "x"},
        {"ipod-library://item/item.mp3?id=123", "ipod-library", "item", {}, "/item.mp3", "id=123", {}, "item.mp3"},
        {"itms-apps://itunes.example/app/id123", "itms-apps", "itunes.example", {}, "/app/id123", {}, {}, "id123"},
        {"file:///var/mobile/x.mp4", "file", {}, {}, "/var/mobile/x.mp4", {}, {}, "x.mp4"},
        {"file://localhost/x", "file", "localhost", {}, "/x", {}, {}, "x"},
        {"/var/mobile/a.mov", {}, {}, {}, "/var/mobile/a.mov", {}, {}, "a.mov"},
        {"clip.mp4?v=2", {}, {}, {}, "clip.mp4", "v=2", {}, "clip.mp4"},
        {"mailto:someone@example.com", "mailto", {}, {}, "someone@example.com", {}, {}, "someone@example.com"},
        {"http://h/?", "http", "h", {}, "/", "", {}, "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = URL::URLWithString(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        EXPECT_EQ(url->lastPathComponent(), c.last);
    }
}

TEST(URL, rejectsTextThatIsNotAnAddress) {
    // Each entry breaks a single rule, as its note says. Any one of them must make URLWithString
    // return nothing.
    const char* invalid[] = {
        "",
        "http://h/a b.mp4",          // space
        " http://h/",                // leading space
        "http://h/视频.mp4",          // beyond ASCII
        "http://h/100%",             // "%" without two hex digits
        "http://h/%zz",
        "http://h/a#b#c",            // second "#"
        "http://h/<x>",
        "http://h/\"q\"",
        "http://h/a\\b",
        "http://h:99999/",           // port out of range
        "http://h:abc/",
        "http://[::1/",              // unclosed IPv6 host
        "http://h/[1]",              // brackets outside the host
        "1http://h/",                // scheme must start with a letter
        "a b:c",
        "http://h/a\nb",
    };
    for (const char* text : invalid) EXPECT_FALSE(URL::URLWithString(text)) << '"' << text << '"';
}

TEST(URL, pathComponentsSplitLikeThePlatform) {
    struct Case {
        const char* text;
        std::vector<std::string> components;
    };
    // The rows show that empty segments between slashes are dropped. An absolute path starts with
    // a "/" component, a relative path does not, and no path gives an empty list.
    const Case cases[] = {
        {"http://h/a/b", {"/", "a", "b"}},
        {"http://h//a//b/", {"/", "a", "b"}},
        {"http://h/", {"/"}},
        {"http://h", {}},
        {"a/b", {"a", "b"}},
    };
    for (const auto& c : cases) EXPECT_EQ(URL::URLWithString(c.text)->pathComponents(), c.components) << c.text;
}

TEST(URL, fileURLWithPathEscapesAndRoundTrips) {
    // Space, '#', '%' and each UTF-8 byte of non-ASCII text are escaped as %XX, so 片 becomes
    // %E7%89%87. path() decodes them back, and reparsing absoluteString gives the same path.
    const auto url = URL::fileURLWithPath("/tmp/My Videos/片 #1%.mp4");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.absoluteString(), "file:///tmp/My%20Videos/%E7%89%87%20%231%25.mp4");
    EXPECT_EQ(url.path(), "/tmp/My Videos/片 #1%.mp4");
    EXPECT_EQ(url.lastPathComponent(), "片 #1%.mp4");

    const auto reparsed = URL::URLWithString(url.absoluteString());
    ASSERT_TRUE(reparsed);
    EXPECT_TRUE(reparsed->isFileURL());
    EXPECT_EQ(reparsed->path(), url.path());
}

TEST(URL, fileURLWithRelativePathStartsAtTheCurrentDirectory) {
    const auto url = URL::fileURLWithPath("clip.mp4");
    // A relative path is resolved against the process's current directory when the URL is made.
    EXPECT_EQ(url.path(), (std::filesystem::current_path() / "clip.mp4").string());
}

TEST(URL, isFileURLIgnoresCaseOfTheScheme) {
    EXPECT_TRUE(URL::URLWithString("FILE:///x")->isFileURL());
    EXPECT_FALSE(URL::URLWithString("http://h/file")->isFileURL());
    EXPECT_FALSE(URL::URLWithString("/var/x")->isFileURL());
}

TEST(URL, queryDictionaryDecodesKeysAndValues) {
    // The query covers each case: keys and values percent-decoded, a bare key mapped to "", an
    // empty pair between && skipped, a repeated key keeping its last value (x=2), and an '=' with
    // nothing after it.
    const auto url = URL::URLWithString("ipod-library://item/item.mp3?id=123&t%C3%ADtulo=a%20b%26c&flag&&x=1&x=2&e=");
    ASSERT_TRUE(url);
    const std::map<std::string, std::string> expected{
        {"id", "123"}, {"título", "a b&c"}, {"flag", ""}, {"x", "2"}, {"e", ""}};
    EXPECT_EQ(url->queryDictionary(), expected);
    EXPECT_TRUE(URL::URLWithString("http://h/")->queryDictionary().empty());
}

TEST(PercentEncoding, escapesMakeAnyTextAValidAddressAndDecodeBack) {
    struct Case {
        const char* text;
        const char* queryEscaped;
        const char* segmentEscaped;
        const char* valueEscaped;
    };
    // The three escapers differ in what they leave alone. stringByAddingPercentEscapes keeps
    // address delimiters such as ':', '/', '?', '&' and '='. percentEncodePathSegment also escapes
    // '/' and '?'. percentEncodeQueryValue keeps only alphanumerics and "-._~". All three escape
    // '%', '#', space and non-ASCII bytes.
    const Case cases[] = {
        {"http://h/a b.mp4?q=1&r=视", "http://h/a%20b.mp4?q=1&r=%E8%A7%86",
         "http:%2F%2Fh%2Fa%20b.mp4%3Fq=1&r=%E8%A7%86", "http%3A%2F%2Fh%2Fa%20b.mp4%3Fq%3D1%26r%3D%E8%A7%86"},
        {"100%#x", "100%25%23x", "100%25%23x", "100%25%23x"},
        {"-._~!$&'()*+,;=:@", "-._~!$&'()*+,;=:@", "-._~!$&'()*+,;=:@", "-._~%21%24%26%27%28%29%2A%2B%2C%3B%3D%3A%40"},
        {"<\"\\^`{|}>", "%3C%22%5C%5E%60%7B%7C%7D%3E", "%3C%22%5C%5E%60%7B%7C%7D%3E", "%3C%22%5C%5E%60%7B%7C%7D%3E"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ns::stringByAddingPercentEscapes(c.text), c.queryEscaped);
        EXPECT_EQ(ns::percentEncodePathSegment(c.text), c.segmentEscaped);
        EXPECT_EQ(ns::percentEncodeQueryValue(c.text), c.valueEscaped);
        for (const char* escaped : {c.queryEscaped, c.segmentEscaped, c.valueEscaped}) {
            EXPECT_EQ(ns::stringByRemovingPercentEncoding(escaped), c.text);
        }
    }
    // An escaped address always parses.
    EXPECT_TRUE(URL::URLWithString(ns::stringByAddingPercentEscapes("http://h/a b/视频 100%.mp4")));
}

TEST(PercentEncoding, malformedEscapesDoNotDecode) {
    // A '%' without two hex digits after it makes the whole decode fail rather than pass through.
    // Lowercase hex is accepted, and the decoded bytes are read as UTF-8, so %e2%82%ac decodes to
    // €.
    for (const char* text : {"%", "%4", "a%zz", "%G0"}) {
        EXPECT_EQ(ns::stringByRemovingPercentEncoding(text), std::nullopt) << text;
    }
    EXPECT_EQ(ns::stringByRemovingPercentEncoding("%41%e2%82%ac"), "A€");
}

}  // namespace
