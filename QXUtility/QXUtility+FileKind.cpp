/*
 * Sorts file extensions into kinds by looking them up in fixed lists, and flags addresses that
 * contain a refused domain. The video, audio and text lists are compared after full Unicode
 * lower-casing. The web list is compared with an ASCII-only case fold, so the two tests can treat
 * the same non-ASCII text differently. The ASCII and download tests are built from these, and the
 * download test trims the extension before asking the web test.
 */
#include "QXUtility/QXUtility+FileKind.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "QXUtility/Text/UnicodeText.h"

namespace QXUtility {

namespace {

// "php" stands twice, as it always has; the first entry answers.
constexpr std::array<std::string_view, 242> kWebExtensions = {
    "a4p", "a5w", "action", "adr", "aex", "alx", "an", "ap", "appcache", "aro", "asa", "asax", "ascx", "ashx",
    "asmx", "asp", "aspx", "asr", "asx", "atom", "att", "awm", "axd", "bml", "bok", "browser", "btapp", "bwp",
    "ccbjs", "ccss", "cdf", "cer", "cfm", "cfml", "cgi", "cha", "chat", "chm", "cms", "codasite", "compressed",
    "con", "cpg", "crl", "crt", "crx", "cshtml", "csp", "csr", "css", "dap", "dbm", "dcr", "der", "dhtml", "disco",
    "discomap", "dll", "dml", "do", "dochtml", "docmhtml", "dothtml", "download", "dwt", "ece", "edge", "epibrw",
    "erb", "esproj", "ewp", "fcgi", "fmp", "fwp", "gne", "gsp", "hdm", "hdml", "hss", "hta", "htaccess", "htc",
    "htm", "html", "htx", "hxs", "hype", "idc", "iqy", "itms", "itpc", "iwdgt", "jcz", "jhtml", "jnlp", "js", "jsf",
    "json", "jsp", "jspa", "jspx", "jss", "jst", "jvs", "jws", "kit", "lasso", "lbc", "less", "maff", "map", "mapx",
    "master", "mht", "mhtml", "moz", "mspx", "muse", "mvc", "mvr", "nod", "nxg", "nzb", "oam", "obml", "ognc",
    "olp", "opml", "oth", "p12", "p7", "p7b", "p7c", "pac", "page", "pcss", "pem", "php", "php", "php3", "php4",
    "php5", "phtm", "phtml", "pl", "plugin", "ppthtml", "pptmhtml", "prf", "pro", "psp", "ptw", "pub", "py", "qbo",
    "qf", "qrm", "rb", "rflw", "rhtml", "rjs", "rss", "rt", "rw3", "rwp", "rwsw", "rwtheme", "sass", "saveddeck",
    "scss", "sdb", "seam", "sht", "shtm", "shtml", "site", "sitemap", "sites", "sites2", "spc", "srf", "ssp", "stc",
    "stl", "stm", "stml", "stp", "suck", "svc", "svg", "svr", "swf", "swz", "tvpi", "tvvi", "ucf", "uhtml", "url",
    "vbd", "vbhtml", "vdw", "vlp", "vrml", "vrt", "vsdisco", "wbs", "wbxml", "wdgt", "web", "webarchive",
    "webarchivexml", "webbookmark", "webhistory", "webloc", "website", "wgp", "wgt", "whtt", "widget", "wml", "wn",
    "woa", "wpp", "wpx", "wrf", "wsdl", "wss", "xbel", "xbl", "xfdl", "xht", "xhtm", "xhtml", "xpd", "xss", "xul",
    "xws", "yaws", "zfo", "zhtml", "zul", "zvz",
};

const std::vector<std::string>& textExtensions() {
    static const std::vector<std::string> list = {"txt", "text", "md", "conf"};
    return list;
}

// The main domain of the video-sharing site and the domain its video content comes from.
constexpr std::array<std::string_view, 2> kProhibitedDomains = {"youtube.com", "googlevideo.com"};

// ASCII letters only, whatever the process locale says about others.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Only A to Z are mapped. Every other byte, including each byte of a UTF-8 sequence, must
    // match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes are compared first, so the three-iterator std::equal never reads past the end of
    // b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool lowercasedIsIn(const std::optional<std::string>& ext, const std::vector<std::string>& list) {
    if (!ext) return false;
    // Every list entry is already lower-case, so "MKV" becomes "mkv" and matches; an empty
    // extension matches nothing.
    const auto lower = text::lowercase(*ext);
    return std::find(list.begin(), list.end(), lower) != list.end();
}

}  // namespace

const std::vector<std::string>& validVideoFileExtensions() {
    // Function statics are made once even when two threads ask first at the same time.
    static const std::vector<std::string> list = {
        "m1v", "mp2", "mpe", "mpg", "m2ts", "mpeg", "mp4", "m4v", "3gp", "3gpp", "3g2", "3gpp2",
        "mkv", "webm", "mts", "ts", "tp", "wmv", "asf", "asx", "flv", "mov", "qt", "rm",
        "rmvb", "vob", "dat", "avi", "ogv", "viv", "vivo", "wtv", "avs", "swf", "yuv",
    };
    return list;
}

const std::vector<std::string>& validAudioFileExtensions() {
    static const std::vector<std::string> list = {
        "mp3", "m4a", "wav", "amr", "awb", "wma", "ogg", "oga", "aac", "mka", "mid", "midi", "xmf",
        "rtttl", "smf", "imy", "rtx", "ota", "ape", "flac", "caf", "aiff", "adx", "ac3", "m4r", "opus",
    };
    return list;
}

// 35 video entries followed by 26 audio ones give 61 in all, in that order.
std::vector<std::string> validMediaFileExtensions() {
    std::vector<std::string> list = validVideoFileExtensions();
    const auto& audio = validAudioFileExtensions();
    list.insert(list.end(), audio.begin(), audio.end());
    return list;
}

bool isValidVideoFileExtension(const std::optional<std::string>& ext) {
    return lowercasedIsIn(ext, validVideoFileExtensions());
}

bool isValidAudioFileExtension(const std::optional<std::string>& ext) {
    return lowercasedIsIn(ext, validAudioFileExtensions());
}

bool isValidMediaFileExtension(const std::optional<std::string>& ext) {
    // This gives the same answer as searching the combined list, without building it.
    return isValidVideoFileExtension(ext) || isValidAudioFileExtension(ext);
}

bool isTextFileExtension(const std::optional<std::string>& ext) { return lowercasedIsIn(ext, textExtensions()); }

bool isWebFileExtension(const std::optional<std::string>& ext) {
    if (!ext) return false;
    // The comparison has always been on the zero-terminated bytes, so a zero byte ends the text.
    const std::string_view bytes = ext->c_str();
    // True as soon as one entry matches, so the doubled "php" never changes the answer.
    return std::any_of(kWebExtensions.begin(), kWebExtensions.end(),
                       [&](std::string_view entry) { return equalIgnoringAsciiCase(bytes, entry); });
}

bool isAsciiFileExtension(const std::optional<std::string>& ext) {
    if (!ext) return false;
    // The "com" test lower-cases fully, as the list tests do; the web part folds ASCII only.
    return text::lowercase(*ext) == "com" || isTextFileExtension(ext) || isWebFileExtension(ext);
}

// "ZIP" or "Zip" is false.
bool isZipFileExtension(const std::optional<std::string>& ext) { return ext && *ext == "zip"; }

bool isDownloadableExtension(const std::optional<std::string>& ext) {
    if (!ext) return false;
    // Only spaces and tabs are trimmed. "  " leaves nothing and gives false, " zip " becomes "zip"
    // and gives true, and " html" becomes "html", a web extension, and gives false.
    const auto trimmedExt = text::trimmed(*ext, text::Blanks::SpacesAndTabs);
    return !trimmedExt.empty() && !isWebFileExtension(trimmedExt);
}

bool isProhibitDownloadURL(const std::optional<std::string>& url) {
    if (!url) return false;
    // A match anywhere in the text counts, so a host such as "notyoutube.com" or a path mentioning
    // a domain is refused too.
    return std::any_of(kProhibitedDomains.begin(), kProhibitedDomains.end(),
                       [&](std::string_view domain) { return text::containsIgnoringCase(*url, domain); });
}

}  // namespace QXUtility
