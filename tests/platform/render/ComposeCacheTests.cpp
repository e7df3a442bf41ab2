#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/render/ComposeCache.h"
#include "tests/support/TestSupport.h"

namespace {

using render::ProcessIds;

// The app's caches keep libX11's parsed compose table only where libX11 would keep it and keeps
// none of its own: never for root or for a process running as another user, never over a cache
// the user has already.
TEST(ComposeCache, isKeptInTheAppsCachesOnlyWhereLibX11WouldKeepOneAndHasNone) {
    const ProcessIds user{1000, 1000, 1000, 1000};
    struct Case {
        const char* name;
        ProcessIds ids;
        bool namedAlready;
        bool homeCacheExists;
        bool kept;
    };
    const Case cases[] = {
        {"an ordinary user", user, false, false, true},
        {"root", {0, 0, 0, 0}, false, false, false},
        {"a program running as another user", {1000, 0, 1000, 1000}, false, false, false},
        {"a program running as another group", {1000, 1000, 1000, 0}, false, false, false},
        {"a cache folder named already", user, true, false, false},
        {"the user's own ~/.compose-cache", user, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir home, container;
        if (c.homeCacheExists) std::filesystem::create_directory(home.path() / ".compose-cache");
        testsupport::ScopedEnv homeEnv{"HOME", home.str()}, containerEnv{"CLIPVORA_HOME", container.str()};
        testsupport::ScopedEnv named{"XCOMPOSECACHE", c.namedAlready ? std::optional<std::string>("/elsewhere") : std::nullopt};

        const auto folder = render::useComposeCache(c.ids);

        const char* env = std::getenv("XCOMPOSECACHE");
        if (!c.kept) {
            EXPECT_EQ(folder, std::nullopt);
            EXPECT_EQ(env ? std::optional<std::string>(env) : std::nullopt,
                      c.namedAlready ? std::optional<std::string>("/elsewhere") : std::nullopt);
            continue;
        }
        const std::string expected = container.str() + "/Library/Caches/compose";
        ASSERT_EQ(folder, expected);
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(std::string(env), expected);
        struct stat st {};
        ASSERT_EQ(stat(expected.c_str(), &st), 0);
        // libX11 takes no folder that others may write to.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

}  // namespace
