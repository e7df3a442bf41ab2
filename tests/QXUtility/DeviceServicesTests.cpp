/*
 * Tests the process list, the home-screen service calls, push permission requests and background
 * task handling. runningProcesses accepts a callable shaped like the kernel's process-table call.
 * FakeKernel scripts that call's answers so the size query, the fetch and the retries can be
 * counted call by call; another test reads the real table. The home-screen tests set an
 * environment variable to a shared library's path, and their fixture opens the same library to
 * read globals that the library's calls set. The push and background tests read back what the
 * shared notification and task objects recorded.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "QXUtility/Categories/Device+QXUtility.h"
#include "QXUtility/QXUtility+Device.h"
#include "platform/foundation/ProcessTable.h"
#include "platform/sdk/logging/CapturingLogger.h"
#include "platform/ui/BackgroundTasks.h"
#include "platform/ui/RemoteNotifications.h"
#include "tests/support/TestSupport.h"

namespace {

// Only the pid and command name are set; a long name is copied up to the field's size and leaves
// no terminating zero, which the last table case relies on.
ns::kinfo_proc record(std::int32_t pid, const std::string& comm) {
    ns::kinfo_proc r{};
    r.kp_proc.p_pid = pid;
    std::memcpy(r.kp_proc.p_comm, comm.data(), std::min(comm.size(), sizeof(r.kp_proc.p_comm)));
    return r;
}

// A kernel that answers the process-list call from its records, as scripted.
struct FakeKernel {
    std::vector<ns::kinfo_proc> records{};
    std::size_t startedAfterQuery = 0;  // records that appear once the size has been asked
    std::optional<std::size_t> filled{};  // bytes reported filled, when not the records' size
    int queryErrno = 0;
    int fetchErrno = 0;
    // When set, every fetch fails with ENOMEM, whatever the buffer size.
    bool alwaysTooSmall = false;
    int calls = 0;

    // A null buffer only asks for the size. A buffer that is too small fails with ENOMEM and still
    // reports the size needed. Otherwise the visible records are copied in and the bytes filled
    // are reported.
    int operator()(const int* name, unsigned length, void* buffer, std::size_t* size) {
        ++calls;
        EXPECT_EQ(length, 4u);
        EXPECT_EQ(std::vector<int>(name, name + 4), (std::vector<int>{1, 14, 0, 0}));
        // The size query is the first call, and it hides the later-started records. With three
        // records and startedAfterQuery 2, the query reports one record's size, so the first fetch
        // needs room for three and fails.
        const std::size_t visible = records.size() - (calls == 1 ? startedAfterQuery : 0);
        const std::size_t needed = visible * sizeof(ns::kinfo_proc);
        if (!buffer) {
            // The comma expression sets errno and then returns -1.
            if (queryErrno) return errno = queryErrno, -1;
            *size = needed;
            return 0;
        }
        if (fetchErrno) return errno = fetchErrno, -1;
        // The needed size is written back even on failure, so the caller can retry with a big
        // enough buffer.
        if (alwaysTooSmall || *size < needed) return *size = needed, errno = ENOMEM, -1;
        if (needed) std::memcpy(buffer, records.data(), needed);
        *size = filled.value_or(needed);
        return 0;
    }
};

using Entries = std::vector<QXCategories::ProcessEntry>;

// An entry maps the keys "ProcessID" and "ProcessName" to text.
QXCategories::ProcessEntry entry(const std::string& pid, const std::string& name) {
    return {{"ProcessID", pid}, {"ProcessName", name}};
}

TEST(RunningProcesses, recordsBecomeEntriesLastFirstOrNoListAtAll) {
    const std::vector<ns::kinfo_proc> three = {record(1, "launchd"), record(50, "SpringBoard"), record(73, "app")};
    struct Case {
        const char* name;
        FakeKernel kernel;
        std::optional<Entries> expected;
        int calls;
    };
    // Entries come back in reverse record order: 73, then 50, then 1.
    const Entries reversed = {entry("73", "app"), entry("50", "SpringBoard"), entry("1", "launchd")};
    // The expected call counts are: 2 for a query and one fetch; 3 when the first fetch finds the
    // table has grown and tries again; 1 when the query fails; 65 when no fetch ever fits. A
    // partial record size and an empty table both give no list, not an empty one.
    const std::vector<Case> cases = {
        {"threeRecords", {.records = three}, reversed, 2},
        {"processStartedAfterTheSizeQuery", {.records = three, .startedAfterQuery = 2}, reversed, 3},
        {"filledSizeNotWholeRecords", {.records = three, .filled = 1300}, std::nullopt, 2},
        {"noRecord", {}, std::nullopt, 2},
        {"sizeQueryFails", {.records = three, .queryErrno = EPERM}, std::nullopt, 1},
        {"fetchFailsOtherwise", {.records = three, .fetchErrno = EPERM}, std::nullopt, 2},
        {"neverFits", {.records = three, .alwaysTooSmall = true}, std::nullopt, 65},
        {"nameFillsItsWholeField", {.records = {record(-2, std::string(20, 'n'))}}, Entries{entry("-2", std::string(17, 'n'))},
         2},
    };
    // Each case is copied so its kernel can count calls, and std::ref makes the calls land in this
    // copy.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        FakeKernel& kernel = c.kernel;
        const auto list = QXCategories::runningProcesses(std::ref(kernel));
        EXPECT_EQ(list, c.expected);
        EXPECT_EQ(kernel.calls, c.calls);
    }
}

TEST(RunningProcesses, theKernelListHoldsThisProcessUnderItsCommandName) {
    std::string comm;
    // getline drops the trailing newline from the kernel's command name for this process.
    std::getline(std::ifstream("/proc/self/comm"), comm);
    const auto list = QXCategories::runningProcesses();
    ASSERT_TRUE(list);
    const auto self = entry(std::to_string(getpid()), comm);
    EXPECT_NE(std::find(list->begin(), list->end(), self), list->end());
    // The last entry must be pid 1's, the same last-first order that the fake showed.
    EXPECT_NE(std::find(list->begin(), list->end(), entry("1", list->back().at("ProcessName"))), list->end());
}

TEST(ProcessTableCall, sizesAndFailuresFollowTheKernelsContract) {
    int name[] = {1, 14, 0, 0};
    std::size_t size = 0;
    // With a null buffer, the call only reports how many bytes the table needs.
    ASSERT_EQ(ns::ProcessTable::sysctl(name, 4, nullptr, &size), 0);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(size % sizeof(ns::kinfo_proc), 0u);
    ns::kinfo_proc one{};
    std::size_t none = 0;
    errno = 0;
    // A zero-size buffer fails with ENOMEM and reports back at least one record's size.
    EXPECT_EQ(ns::ProcessTable::sysctl(name, 4, &one, &none), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_GE(none, sizeof(one));
    int other[] = {1, 14, 1, 0};
    // Changing the third name element makes the call fail with EINVAL.
    EXPECT_EQ(ns::ProcessTable::sysctl(other, 4, nullptr, &size), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST(HomeScreenServices, withoutTheFrameworkEveryServiceGivesItsUnavailableAnswer) {
    // The framework path itself, and a library without the server port.
    const std::vector<std::optional<std::string>> paths = {std::nullopt, "libc.so.6"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.value_or("framework"));
        testsupport::ScopedEnv framework("CLIPVORA_SPRINGBOARD_SERVICES_PATH", path);
        // The handle and port start non-zero, so the test can see that a failed open resets both.
        void* handle = reinterpret_cast<void*>(0x1);
        std::uint32_t port = 7;
        EXPECT_FALSE(QXCategories::openSpringBoardServicesToHandle(&handle, &port));
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(port, 0u);
        // Closing with a null handle must simply return.
        QXCategories::closeSpringBoardServicesWithHandle(nullptr);
        EXPECT_FALSE(QXCategories::runningAppIdentifiers());
        // With nothing available, the front app's identifier is an empty string, not a missing
        // value.
        EXPECT_EQ(QXCategories::frontMostAppIdentifier(), "");
        EXPECT_FALSE(QXCategories::appNameByIdentifier("com.example.app"));
        EXPECT_FALSE(QXCategories::appIconByIdentifier("com.example.app"));
        EXPECT_FALSE(QXCategories::launchAppByIdentifier("com.example.app"));
        // This call returns nothing; it only has to return without the framework.
        QXCategories::setDisplayColorsInverted(true);
    }
}

// The framework's stand-in, built with the tests; the test holds it open to read what it was told.
class HomeScreenFramework : public ::testing::Test {
protected:
    // The logger is attached in the constructor body, after every member, including logger, has
    // been built.
    HomeScreenFramework() { log.addLogger(logger); }
    ~HomeScreenFramework() override {
        if (stub) dlclose(stub);
    }
    // dlopen of a path that is already loaded gives the same copy, so these globals show what
    // calls through that copy set.
    int told(const char* name) { return *static_cast<int*>(dlsym(stub, name)); }

    // Declared first, so the variable is set before the other members are built.
    testsupport::ScopedEnv framework{"CLIPVORA_SPRINGBOARD_SERVICES_PATH", SPRINGBOARD_SERVICES_STUB};
    void* stub = dlopen(SPRINGBOARD_SERVICES_STUB, RTLD_LAZY);
    sdk::Log log;
    std::shared_ptr<sdk::CapturingLogger> logger = std::make_shared<sdk::CapturingLogger>();
};

TEST_F(HomeScreenFramework, servicesReachTheFrameworkWithItsPort) {
    ASSERT_TRUE(stub);
    void* handle = nullptr;
    std::uint32_t port = 0;
    ASSERT_TRUE(QXCategories::openSpringBoardServicesToHandle(&handle, &port));
    EXPECT_NE(handle, nullptr);
    EXPECT_EQ(port, 4242u);
    QXCategories::closeSpringBoardServicesWithHandle(handle);

    EXPECT_EQ(QXCategories::runningAppIdentifiers(),
              (std::vector<std::string>{"com.example.first", "com.example.second"}));
    EXPECT_EQ(QXCategories::frontMostAppIdentifier(), "com.example.front");
    EXPECT_EQ(QXCategories::appNameByIdentifier("com.example.first"), "First");
    EXPECT_EQ(QXCategories::appNameByIdentifier("com.example.second"), std::nullopt);
    auto icon = QXCategories::appIconByIdentifier("com.example.first");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size().width, 2);
    EXPECT_EQ(icon->size().height, 1);
    EXPECT_FALSE(QXCategories::appIconByIdentifier("com.example.second"));
    QXCategories::setDisplayColorsInverted(true);
    EXPECT_EQ(told("SBStubInverted"), 1);
    QXCategories::setDisplayColorsInverted(false);
    EXPECT_EQ(told("SBStubInverted"), 0);
}

TEST_F(HomeScreenFramework, aFailedLaunchIsLoggedWithTheFrameworksTextAndAnswersNo) {
    ASSERT_TRUE(stub);
    // The log is passed in so the failed launch's message can be captured; flush must run before
    // the logger's messages are read.
    EXPECT_TRUE(QXCategories::launchAppByIdentifier("com.example.first", log));
    EXPECT_EQ(told("SBStubLaunchSuspended"), 0);
    EXPECT_FALSE(QXCategories::launchAppByIdentifier("com.example.missing", log));
    log.flush();
    ASSERT_EQ(logger->messages().size(), 1u);
    EXPECT_EQ(logger->messages().front().message, "SB Error: no such app (7)");
}

TEST(PushPermissions, olderSystemsUseTheSingleRegistration) {
    using Request = ui::RemoteNotifications::Request;
    using Kind = ui::RemoteNotifications::Kind;
    // Older systems make one Types request with 7; newer ones make a user-settings request with 7
    // and then a remote registration.
    const std::vector<Request> older = {{Kind::Types, 7}};
    const std::vector<Request> newer = {{Kind::UserSettings, 7}, {Kind::Remote, 0}};
    // "7.9.9" and "8.0" bracket the switch from the single request to the pair.
    const std::vector<std::pair<const char*, std::vector<Request>>> cases = {
        {"6.1", older}, {"7.1", older}, {"7.9.9", older}, {"8.0", newer}, {"9.3", newer},
    };
    for (const auto& [version, expected] : cases) {
        testsupport::ScopedEnv system("CLIPVORA_SYSTEM_VERSION", version);
        // The shared recorder is cleared for each version, so earlier requests do not count.
        ui::RemoteNotifications::shared().reset();
        QXUtility::askPushNotificationsPermissions();
        EXPECT_EQ(ui::RemoteNotifications::shared().requests(), expected) << version;
    }
    ui::RemoteNotifications::shared().reset();
}

TEST(BackgroundProcess, eachCallReplacesTheTaskAndExpiryEndsIt) {
    auto& tasks = ui::BackgroundTasks::shared();
    // A task left running is expired before the reset, so its end is not in the history checked
    // below.
    tasks.expireAll();  // no task of the library left over from elsewhere
    tasks.reset();
    using Event = ui::BackgroundTasks::Event;

    QXUtility::askBackgroundProcess();
    ASSERT_EQ(tasks.runningTasks().size(), 1u);
    const auto first = tasks.runningTasks().front();
    QXUtility::askBackgroundProcess();
    ASSERT_EQ(tasks.runningTasks().size(), 1u);
    const auto second = tasks.runningTasks().front();
    EXPECT_NE(second, first);
    // A second call ends the running task and then begins a new one.
    EXPECT_EQ(tasks.history(), (std::vector<Event>{{true, first}, {false, first}, {true, second}}));

    tasks.expireAll();
    // Expiry ends the second task and is recorded as {false, second}.
    EXPECT_TRUE(tasks.runningTasks().empty());
    // After expiry the next call begins afresh without ending anything.
    QXUtility::askBackgroundProcess();
    const auto third = tasks.runningTasks().front();
    EXPECT_EQ(tasks.history(), (std::vector<Event>{{true, first}, {false, first}, {true, second}, {false, second},
                                                   {true, third}}));
    tasks.expireAll();
    // The shared tasks are left empty and without history.
    tasks.reset();
}

}  // namespace
