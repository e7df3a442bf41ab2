/*
 * Tests for QXUtility::saveALAsset, which copies an asset library asset's bytes into a directory
 * in 8192-byte chunks. It reports progress, success or failure, and asks the abort block before
 * each read. The fixture points CLIPVORA_HOME at a temporary home and adds assets with
 * AssetsLibrary::writeAssetWithContentsOfFile. Its copy helper runs the virtual main loop until a
 * final report arrives. The tests check the bytes copied, the spacing of progress reports, how
 * often abort is asked, file-name and destination checks, lookup failures, abort, and read and
 * write errors.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>

#include "QXUtility/QXUtility+Export.h"
#include "platform/av/library/AssetsLibrary.h"
#include "platform/foundation/FileManager.h"
#include "tests/QXUtility/ExportReports.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using exporttest::ExportReports;
using exporttest::Report;

std::string patternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    // Byte i is (i*31+7)&0xff, for example 7, 38, and 30 at i=9. Neighbouring chunks therefore
    // differ, and a chunk that is dropped or misplaced changes the copy.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xff);
    return bytes;
}

class PhotoAssetCopy : public ::testing::Test {
protected:
    // An asset of the library holding the bytes under the file name.
    ns::URL addAsset(const std::string& bytes, const std::string& filename) {
        const fs::path source = scratch.path() / "source";
        std::ofstream(source, std::ios::binary) << bytes;
        auto url = av::AssetsLibrary::writeAssetWithContentsOfFile(source.string(), filename);
        EXPECT_TRUE(url.has_value());
        // If the library refuses the asset, the failed expectation is recorded and a URL that
        // finds no asset is returned instead.
        return url.value_or(*ns::URL::URLWithString("assets-library://asset/asset?id=none"));
    }

    void copy(const std::optional<ns::URL>& url, bool override, QXUtility::ExportAbortBlock abort = {}) {
        QXUtility::saveALAsset(url, out.str(), override, std::move(abort), reports.progress(), reports.success(),
                               reports.failure());
        ASSERT_TRUE(main.runUntil([&] { return reports.ended(); }));
    }

    std::string outFile(const std::string& name) const { return (out.path() / name).string(); }

    testsupport::TempDir home;
    // Members are built in order of declaration, so the home directory exists before the
    // environment variable is pointed at it. It stays set for the whole test.
    testsupport::ScopedEnv homeEnv{"CLIPVORA_HOME", home.str()};
    testsupport::TempDir scratch;
    testsupport::TempDir out;
    testsupport::VirtualMainLoop main;
    ExportReports reports;
};

TEST_F(PhotoAssetCopy, copiesTheBytesAndReportsProgressInStepsAboveSixPercent) {
    struct Case {
        std::size_t size;
        std::vector<float> periodic;  // first and last periodic fractions, or none
        std::size_t periodicCount;
    };
    // With 8192-byte chunks, a chunk is reported once the fraction has grown by more than 0.06
    // since the last report. 100,000 bytes: each chunk adds 0.08192, giving 12 reports from
    // 0.08192 to 0.98304. The final 1,696 bytes add only 0.01696, so they are not reported.
    // 1,000,000 bytes: 7 chunks add 0.057344 and 8 add 0.065536, so every eighth of the 122 full
    // chunks is reported, 15 in all, the last at 983,040 bytes.
    const Case cases[] = {
        {0, {}, 0},
        {8192, {1.0f, 1.0f}, 1},  // the only chunk is reported, then the final 1.0 again
        {100'000, {0.08192f, 0.98304f}, 12},  // the last 1,696 bytes add too little
        {1'000'000, {0.065536f, 0.98304f}, 15},  // every eighth chunk
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        reports.reports.clear();
        const std::string name = "photo-" + std::to_string(c.size) + ".jpg";
        const std::string bytes = patternBytes(c.size);
        std::atomic<int> abortAsked{0};
        copy(addAsset(bytes, name), false, [&](const std::string& path) {
            EXPECT_EQ(path, outFile(name));
            ++abortAsked;
            return false;
        });

        EXPECT_EQ(ns::FileManager::contentsAtPath(outFile(name)), bytes);
        const auto fractions = reports.fractions();
        // The final 1.0 is counted on top of the periodic fractions. An empty asset therefore has
        // only that one entry.
        ASSERT_EQ(fractions.size(), c.periodicCount + 1);
        if (c.periodicCount > 0) {
            EXPECT_FLOAT_EQ(fractions.front(), c.periodic.front());
            EXPECT_FLOAT_EQ(fractions[c.periodicCount - 1], c.periodic.back());
        }
        EXPECT_EQ(fractions.back(), 1.0f);
        ASSERT_EQ(reports.reports.back().kind, Report::Success);
        EXPECT_EQ(reports.reports.back().path, outFile(name));
        for (const auto& r : reports.reports) {
            if (r.kind == Report::Progress) {
                EXPECT_EQ(r.fileName, name);
            }
        }
        EXPECT_TRUE(reports.allOnMain());
        // Asked before every read, the last one finding the end; never for an empty asset.
        EXPECT_EQ(abortAsked.load(), c.size == 0 ? 0 : static_cast<int>((c.size + 8191) / 8192) + 1);
    }
}

TEST_F(PhotoAssetCopy, aFileNameThatLeavesTheDirectoryFailsBeforeAnythingIsWritten) {
    // The length of the last name is given explicitly, so its embedded NUL stays in the string
    // instead of ending it.
    const std::string hostile[] = {"..", ".", "", "../escaped.jpg", "sub/dir.jpg", std::string("nul\0.jpg", 8)};
    for (const auto& name : hostile) {
        SCOPED_TRACE(name);
        reports.reports.clear();
        copy(addAsset("bytes", name), true);

        ASSERT_EQ(reports.reports.size(), 1u);
        EXPECT_EQ(reports.reports[0].kind, Report::Failure);
        // The name is refused before any destination path exists, so the failure carries code
        // -1041 but no path.
        EXPECT_FALSE(reports.reports[0].path.has_value());
        ASSERT_TRUE(reports.reports[0].error.has_value());
        EXPECT_EQ(reports.reports[0].error->code, -1041);
        EXPECT_TRUE(fs::is_empty(out.path()));
        // The check on the parent directory shows that "../escaped.jpg" did not land outside the
        // output directory.
        EXPECT_FALSE(fs::exists(out.path().parent_path() / "escaped.jpg"));
    }
}

TEST_F(PhotoAssetCopy, anExistingFileStaysUnlessOverrideIsAsked) {
    const ns::URL url = addAsset("new bytes", "clip.mov");
    struct Case {
        bool override;
        Report::Kind end;
        std::string contents;
    };
    // Without override, the existing file stops the copy with code -1041 and keeps "old". With
    // override, it is replaced by the asset's bytes.
    for (const Case& c : {Case{false, Report::Failure, "old"}, Case{true, Report::Success, "new bytes"}}) {
        SCOPED_TRACE(c.override);
        reports.reports.clear();
        std::ofstream(outFile("clip.mov")) << "old";
        copy(url, c.override);

        EXPECT_EQ(reports.reports.back().kind, c.end);
        EXPECT_EQ(reports.reports.back().path, outFile("clip.mov"));
        EXPECT_EQ(ns::FileManager::contentsAtPath(outFile("clip.mov")), c.contents);
        if (c.end == Report::Failure) {
            EXPECT_EQ(reports.reports.back().error->code, -1041);
        }
    }
}

TEST_F(PhotoAssetCopy, aLinkAtTheDestinationIsNeverWrittenThrough) {
    const ns::URL url = addAsset("new bytes", "clip.mov");
    const fs::path elsewhere = scratch.path() / "elsewhere";
    struct Case {
        bool override;
        Report::Kind end;
    };
    for (const Case& c : {Case{false, Report::Failure}, Case{true, Report::Success}}) {
        SCOPED_TRACE(c.override);
        reports.reports.clear();
        fs::remove(outFile("clip.mov"));
        // The link points at a path that does not exist. Its target never being created shows the
        // copy did not write through the link.
        fs::create_symlink(elsewhere, outFile("clip.mov"));
        copy(url, c.override);

        EXPECT_EQ(reports.reports.back().kind, c.end);
        EXPECT_FALSE(fs::exists(elsewhere));
        // Without override the link stays in place. With override it is replaced by a regular
        // file.
        EXPECT_EQ(fs::is_symlink(outFile("clip.mov")), !c.override);
    }
    // After the loop, the override case has left a regular file holding the asset's bytes.
    EXPECT_EQ(ns::FileManager::contentsAtPath(outFile("clip.mov")), "new bytes");
}

TEST_F(PhotoAssetCopy, lookupsThatFindNoAssetFailWithoutADestination) {
    // An asset is added so the library is not empty. Each address below then fails at the lookup
    // itself: an unknown id, ids with dots or encoded slashes, or a scheme other than the asset
    // library.
    addAsset("bytes", "kept.jpg");
    const char* addresses[] = {"assets-library://asset/asset?id=unknown", "assets-library://asset/asset?id=..",
                               "assets-library://asset/asset?id=..%2F..%2Fetc", "file:///etc/hostname"};
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        reports.reports.clear();
        copy(ns::URL::URLWithString(address), false);
        ASSERT_EQ(reports.reports.size(), 1u);
        EXPECT_EQ(reports.reports[0].kind, Report::Failure);
        EXPECT_FALSE(reports.reports[0].path.has_value());
        // A lookup that finds nothing fails with neither a path nor an error. A missing URL fails
        // as well and writes nothing.
        EXPECT_FALSE(reports.reports[0].error.has_value());
    }
    reports.reports.clear();
    copy(std::nullopt, false);
    EXPECT_EQ(reports.reports.back().kind, Report::Failure);
    EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(PhotoAssetCopy, anUnreadableLibraryFailsWithTheLookupsError) {
    // Creates the parent directory, then puts a regular file where the library directory should
    // be.
    fs::create_directories(fs::path(av::AssetsLibrary::libraryDirectory()).parent_path());
    std::ofstream(av::AssetsLibrary::libraryDirectory()) << "not a directory";
    copy(ns::URL::URLWithString("assets-library://asset/asset?id=any"), false);

    ASSERT_EQ(reports.reports.size(), 1u);
    EXPECT_FALSE(reports.reports[0].path.has_value());
    ASSERT_TRUE(reports.reports[0].error.has_value());
    // The lookup's own error, in ALAssetsLibraryErrorDomain, reaches the failure report.
    EXPECT_EQ(reports.reports[0].error->domain, "ALAssetsLibraryErrorDomain");
}

TEST_F(PhotoAssetCopy, abortLeavesThePartialFileAndFailsWithoutAnError) {
    const ns::URL url = addAsset(patternBytes(100'000), "clip.mov");
    struct Case {
        int abortAtPoll;
        std::uintmax_t sizeLeft;
    };
    // Aborting at the first ask leaves an empty file. Aborting at the third leaves the two chunks
    // read before it, 16,384 bytes.
    for (const Case& c : {Case{1, 0}, Case{3, 2 * 8192}}) {
        SCOPED_TRACE(c.abortAtPoll);
        reports.reports.clear();
        std::atomic<int> polls{0};
        copy(url, true, [&](const std::string&) { return ++polls == c.abortAtPoll; });

        EXPECT_EQ(polls.load(), c.abortAtPoll);
        ASSERT_EQ(reports.reports.back().kind, Report::Failure);
        EXPECT_EQ(reports.reports.back().path, outFile("clip.mov"));
        EXPECT_FALSE(reports.reports.back().error.has_value());
        EXPECT_EQ(fs::file_size(outFile("clip.mov")), c.sizeLeft);
        // Progress never reaches 1.0 once a copy is aborted.
        for (const auto& fraction : reports.fractions()) EXPECT_LT(fraction, 1.0f);
    }
}

TEST_F(PhotoAssetCopy, aReadFailureEndsTheCopyWithTheReadsError) {
    const ns::URL url = addAsset(patternBytes(20'000), "clip.mov");
    // The asset's bytes vanish after the lookup, before the first chunk is read.
    const std::string data = av::AssetsLibrary::libraryDirectory() + "/" + url.queryDictionary().at("id") + "/data";
    // The abort block removes the data file at the first ask and returns false. The copy then goes
    // on to a read that fails with ENOENT.
    copy(url, false, [&](const std::string&) {
        fs::remove(data);
        return false;
    });

    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    EXPECT_EQ(reports.reports.back().path, outFile("clip.mov"));
    ASSERT_TRUE(reports.reports.back().error.has_value());
    EXPECT_EQ(reports.reports.back().error->code, ENOENT);
    // The destination file was already created before the failed read, and it is left in place.
    EXPECT_TRUE(fs::exists(outFile("clip.mov")));
}

TEST_F(PhotoAssetCopy, aShortWriteIsAFailureNotASuccess) {
    const ns::URL url = addAsset(patternBytes(100'000), "clip.mov");
    // Files of this process may not grow beyond 10,000 bytes for the copy, as on a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring the
    // signal makes the write fail with EFBIG instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 10'000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    copy(url, false);
    // The old limit and signal handler are put back right after the copy, before any assertion can
    // end the test.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(reports.reports.back().kind, Report::Failure);
    EXPECT_EQ(reports.reports.back().path, outFile("clip.mov"));
    ASSERT_TRUE(reports.reports.back().error.has_value());
    // The write error's errno, EFBIG, becomes the failure code. No progress report reaches 1.0.
    EXPECT_EQ(reports.reports.back().error->code, EFBIG);
    for (const auto& fraction : reports.fractions()) EXPECT_LT(fraction, 1.0f);
}

}  // namespace
