/*
 * Checks the file extension and URL classifiers against fixed cases. Each KindCase pairs a
 * classifier with an argument and its expected answer, and one parameterized test runs them all
 * under their own names. Further tests pin the size, order and identity of the shared extension
 * lists, and check that two threads first using a list get the same one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QXUtility/QXUtility+FileKind.h"

namespace {

using Test = bool (*)(const std::optional<std::string>&);

struct KindCase {
    const char* name;
    Test test;
    std::optional<std::string> argument;
    bool expected;
};

// Prints only the name, so a failing case shows up by name rather than by its argument bytes.
std::ostream& operator<<(std::ostream& os, const KindCase& c) { return os << c.name; }

class FileKind : public ::testing::TestWithParam<KindCase> {};

// The video, audio, web and text lists compare without regard to ASCII case, while the zip check
// is exact. Blanks and a leading dot are never stripped. The downloadable check trims spaces at
// both ends but not tabs or line breaks. It answers true only for a non-empty extension outside
// the web list, which is why "htm" is false and "htm\n" true.
TEST_P(FileKind, answersByItsListAndCaseRule) {
    const auto& c = GetParam();
    EXPECT_EQ(c.test(c.argument), c.expected);
}

using namespace QXUtility;
using S = std::string;

// The last argument turns each case name into its test name, so names must stay unique and usable
// as identifiers.
INSTANTIATE_TEST_SUITE_P(
    QXUtility, FileKind,
    ::testing::Values(
        KindCase{"videoLower", isValidVideoFileExtension, S("mp4"), true},
        KindCase{"videoUpper", isValidVideoFileExtension, S("MP4"), true},
        KindCase{"videoMixed", isValidVideoFileExtension, S("Mp4"), true},
        KindCase{"videoTrailingBlank", isValidVideoFileExtension, S("mp4 "), false},
        KindCase{"videoWithDot", isValidVideoFileExtension, S(".mp4"), false},
        KindCase{"videoLast", isValidVideoFileExtension, S("YUV"), true},
        KindCase{"videoNotAudio", isValidVideoFileExtension, S("mp3"), false},
        KindCase{"videoAbsent", isValidVideoFileExtension, std::nullopt, false},
        KindCase{"audioUpper", isValidAudioFileExtension, S("FLAC"), true},
        KindCase{"audioLast", isValidAudioFileExtension, S("opus"), true},
        KindCase{"mediaVideo", isValidMediaFileExtension, S("MKV"), true},
        KindCase{"mediaAudio", isValidMediaFileExtension, S("m4a"), true},
        KindCase{"mediaNeither", isValidMediaFileExtension, S("txt"), false},
        KindCase{"zipExact", isZipFileExtension, S("zip"), true},
        KindCase{"zipUpper", isZipFileExtension, S("ZIP"), false},
        KindCase{"webUpper", isWebFileExtension, S("PHP"), true},
        KindCase{"webMixed", isWebFileExtension, S("Html"), true},
        KindCase{"webJson", isWebFileExtension, S("JSON"), true},
        KindCase{"webFirst", isWebFileExtension, S("a4p"), true},
        KindCase{"webLast", isWebFileExtension, S("ZVZ"), true},
        KindCase{"webNonAsciiCaseIsNotFolded", isWebFileExtension, S("\xC3\x89"), false},
        KindCase{"webAbsent", isWebFileExtension, std::nullopt, false},
        KindCase{"textMixed", isTextFileExtension, S("Md"), true},
        KindCase{"textConf", isTextFileExtension, S("conf"), true},
        KindCase{"asciiCom", isAsciiFileExtension, S("COM"), true},
        KindCase{"asciiText", isAsciiFileExtension, S("Md"), true},
        KindCase{"asciiWeb", isAsciiFileExtension, S("css"), true},
        KindCase{"asciiZip", isAsciiFileExtension, S("zip"), false},
        KindCase{"downloadIsWeb", isDownloadableExtension, S("download"), false},
        KindCase{"downloadBlanksAround", isDownloadableExtension, S(" mp4 "), true},
        KindCase{"downloadTabAndNoBreakSpace", isDownloadableExtension, S("\t\xC2\xA0htm"), false},
        KindCase{"downloadOnlyBlanks", isDownloadableExtension, S("   "), false},
        KindCase{"downloadEmpty", isDownloadableExtension, S(""), false},
        KindCase{"downloadLineBreakIsKept", isDownloadableExtension, S("htm\n"), true},
        KindCase{"downloadHtm", isDownloadableExtension, S("htm"), false},
        KindCase{"downloadTxt", isDownloadableExtension, S("txt"), true},
        KindCase{"downloadAbsent", isDownloadableExtension, std::nullopt, false},
        KindCase{"prohibitMainDomainInCapitals", isProhibitDownloadURL, S("https://WWW.YOUTUBE.COM/watch?v=1"), true},
        KindCase{"prohibitVideoDomain", isProhibitDownloadURL, S("https://r1.googlevideo.com/videoplayback"), true},
        KindCase{"prohibitNeither", isProhibitDownloadURL, S("http://127.0.0.1/clip.mp4"), false},
        KindCase{"prohibitAbsent", isProhibitDownloadURL, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The first and last entries pin the list order, not just its contents.
TEST(QXUtilityFileKind, listsHaveTheirOrderAndCounts) {
    const auto& video = validVideoFileExtensions();
    const auto& audio = validAudioFileExtensions();
    ASSERT_EQ(video.size(), 35u);
    ASSERT_EQ(audio.size(), 26u);
    EXPECT_EQ(video.front(), "m1v");
    EXPECT_EQ(video.back(), "yuv");
    EXPECT_EQ(audio.front(), "mp3");
    EXPECT_EQ(audio.back(), "opus");
    // Each call returns a reference to one stored list, checked here by address.
    EXPECT_EQ(&validVideoFileExtensions(), &video);
    EXPECT_EQ(&validAudioFileExtensions(), &audio);

    // The media list is a fresh copy with the 35 video entries first, so index 34 is the last
    // video entry and 35 the first audio one. Clearing the copy leaves the stored lists untouched.
    auto media = validMediaFileExtensions();
    ASSERT_EQ(media.size(), 61u);
    EXPECT_EQ(media[34], "yuv");
    EXPECT_EQ(media[35], "mp3");
    media.clear();
    EXPECT_EQ(validMediaFileExtensions().size(), 61u);
    EXPECT_EQ(validVideoFileExtensions().size(), 35u);
}

// Both threads may race on the first call, yet must get the address of a single list of 35
// entries, so the list is built once.
TEST(QXUtilityFileKind, firstUsesFromTwoThreadsSeeOneList) {
    const std::vector<std::string>* seen[2] = {};
    std::thread a([&] { seen[0] = &validVideoFileExtensions(); });
    std::thread b([&] { seen[1] = &validVideoFileExtensions(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->size(), 35u);
}

}  // namespace
