#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

// The app's command line: help goes to standard output, lists every option on a line of its own
// and succeeds; a line the app does not take is refused with the usage on standard error.
TEST(AppCommandLine, helpListsEveryOptionAndSucceedsAndAnythingElseWrongIsRefused) {
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--help"}, 0},
        {{"--offscreen", "--help"}, 0},
        {{"--bogus"}, 2},
        {{"--seconds"}, 2},
    };
    const char* const options[] = {"--offscreen", "--seconds N", "--interval N", "--snapshots DIR", "--help"};
    testsupport::TempDir home;
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        std::vector<std::string> argv = {CLIPVORA_APP};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testsupport::Program app(argv, testsupport::environmentWith({{"CLIPVORA_HOME", home.str()}}));
        ASSERT_TRUE(app.started());
        EXPECT_EQ(app.wait(), c.code);
        if (c.code == 0) {
            EXPECT_EQ(app.out().rfind("usage: ", 0), 0u) << app.out();
            for (const char* option : options) {
                EXPECT_NE(app.out().find(std::string("\n  ") + option + " "), std::string::npos) << option;
            }
            EXPECT_EQ(app.err(), "");
        } else {
            EXPECT_EQ(app.err().rfind("usage: ", 0), 0u) << app.err();
            EXPECT_EQ(app.out(), "");
        }
    }
}

}  // namespace
