/*
 * Process-level helpers the tests share. They cover temporary directories removed with all their
 * contents, scoped environment variables, stderr redirected into a file, forked children gated by
 * one pipe and reporting numbers through another, a descriptor limit of three, spawned programs
 * with captured output, a /proc scan for a parent's children, a function run as an unprivileged
 * user, and a swapped main run loop. Most helpers undo in their destructor what their constructor
 * changed, so each object's lifetime is the scope of its change. A ChildProcess body starts only
 * after release, kill or wait closes its gate.
 */
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/FileManager.h"

namespace testsupport {

namespace {

// Test programs never reach a real sound device: every engine plays through SDL's dummy driver.
// Set once as the program starts, before any thread reads the environment (changing it while
// engines of earlier tests still run would race with them), and only when nobody chose a driver.
const bool kDummySoundDriver = ::setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

// Loads over loopback and writes of small files end well within it.
constexpr ns::Nanos kBackgroundWorkGrace = 10 * ns::kNanosPerSecond;

}  // namespace

TempDir::TempDir(Medium medium) {
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    // Memory is used only when /dev/shm is a directory this process can write into and enter;
    // otherwise the system temporary directory serves.
    const bool inMemory = medium == Medium::Memory && std::filesystem::is_directory(memory, ec) &&
                          ::access(memory.c_str(), W_OK | X_OK) == 0;
    // mkdtemp replaces the six X's in place in the string's own buffer, which is why tmpl.data()
    // is passed.
    std::string tmpl = ((inMemory ? memory : std::filesystem::temp_directory_path()) / "clipvora-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    // What the test left running on the global queues (a cover on its way into a home's cache)
    // ends first: a write after the removal would bring the directory back and leave it behind.
    ns::dispatch::waitForGlobalIdle(kBackgroundWorkGrace);
    std::error_code ec;
    // Tests may leave read-only entries behind; make everything writable before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // owner_all is added rather than set, so the owner can enter and delete everything; errors
        // go into ec instead of throwing out of the destructor.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    // The iterator does not visit the root itself, so the root gets the same treatment here.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    // The previous value, or its absence, is saved before the change so the destructor restores
    // exactly that; an empty value unsets the name.
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        setenv(name_.c_str(), old_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ConsoleCapture::ConsoleCapture() {
    const std::string path = (dir_.path() / "console").string();
    // The file lives in the capture's own temporary directory; O_APPEND keeps writes from several
    // sources in order at its end.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot capture the console");
    ::fflush(stderr);
    // stderr is flushed before the swap so earlier buffered text reaches the real console; the
    // original descriptor is kept for the destructor.
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

ConsoleCapture::~ConsoleCapture() {
    ::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

std::string ConsoleCapture::text() const {
    // Reads the whole file on each call, so it shows everything written so far; a missing file
    // reads as empty.
    return ns::FileManager::contentsAtPath((dir_.path() / "console").string()).value_or("");
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::function<void(const Report&)>& body) {
    int reports[2], gate[2];
    // O_CLOEXEC keeps these pipes out of any program spawned later.
    if (::pipe2(reports, O_CLOEXEC) != 0 || ::pipe2(gate, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only its own two ends stay open: a child holding another child's pipes would keep that
        // one's gate shut and its reports from ever ending.
        const int low = std::min(reports[1], gate[0]), high = std::max(reports[1], gate[0]);
        ::close_range(3, static_cast<unsigned>(low) - 1, 0);
        ::close_range(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1, 0);
        ::close_range(static_cast<unsigned>(high) + 1, ~0u, 0);
        char go = 0;
        // The child blocks until the parent closes the gate's write end, when read returns 0; only
        // EINTR makes it read again.
        while (::read(gate[0], &go, 1) < 0 && errno == EINTR) {
        }
        // Each report writes the raw long; a short write ends the child with status 4.
        body([fd = reports[1]](long n) {
            // Eight bytes to a pipe arrive whole, also when a kill follows at once.
            if (::write(fd, &n, sizeof n) != sizeof n) ::_exit(4);
        });
        ::_exit(0);
    }
    ::close(reports[1]);
    ::close(gate[0]);
    // The parent keeps only the reading end of the reports and the writing end of the gate.
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->pid_ = pid;
    child->reports_ = reports[0];
    child->gate_ = gate[1];
    return child;
}

ChildProcess::~ChildProcess() {
    // A child not yet known to have exited is killed and reaped before the descriptors close.
    if (!exit_) kill();
    if (reports_ >= 0) ::close(reports_);
    if (gate_ >= 0) ::close(gate_);
}

void ChildProcess::release() {
    // Closing the write end is what lets the child past its gate; setting -1 makes later calls do
    // nothing.
    if (gate_ >= 0) ::close(gate_);
    gate_ = -1;
}

std::optional<long> ChildProcess::next() {
    long n = 0;
    std::size_t got = 0;
    // Reads one whole long, looping over partial reads; end of file or an error gives nullopt,
    // which is how callers learn the child has ended.
    while (got < sizeof n) {
        const ssize_t r = ::read(reports_, reinterpret_cast<char*>(&n) + got, sizeof n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        got += static_cast<std::size_t>(r);
    }
    const auto now = std::chrono::steady_clock::now();
    // The first report has no predecessor, so gaps are counted from the second one on.
    if (lastReport_) {
        gaps_ += std::chrono::duration_cast<std::chrono::microseconds>(now - *lastReport_);
        ++gapCount_;
    }
    lastReport_ = now;
    return n;
}

std::chrono::microseconds ChildProcess::typicalStep() const {
    // The mean gap; for example, reports at 0, 400 and 1000 µs give (400 + 600) / 2 = 500 µs, and
    // the result is zero until two reports have come.
    return gapCount_ ? gaps_ / gapCount_ : std::chrono::microseconds(0);
}

void ChildProcess::kill(std::chrono::microseconds after) {
    if (after.count() > 0) std::this_thread::sleep_for(after);
    // No signal is sent once the exit is known, since the pid may already have been reaped.
    if (!exit_) ::kill(pid_, SIGKILL);
    release();
    wait();
}

int ChildProcess::wait() {
    release();
    // The result is kept in exit_, so later calls and the destructor do not wait again.
    if (exit_) return *exit_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // -1 for any end other than a normal exit, such as SIGKILL.
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return *exit_;
}

DescriptorStarvation::DescriptorStarvation() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    usual_ = limit.rlim_cur;
    // With a soft limit of 3, only descriptors 0 to 2 can be newly opened; if either call fails,
    // starved_ stays false and end does nothing.
    limit.rlim_cur = 3;
    starved_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

void DescriptorStarvation::end() {
    if (!starved_) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // Puts back the soft limit saved by the constructor; the hard limit was never changed.
    limit.rlim_cur = static_cast<rlim_t>(usual_);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    starved_ = false;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::optional<std::string>>& settings) {
    std::vector<std::string> env;
    // Every name found in settings is dropped, and those with a value are added back. For example,
    // {HOME: nullopt, LANG: "C"} gives the current environment without HOME and with LANG=C.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!settings.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [name, value] : settings) {
        if (value) env.push_back(name + "=" + *value);
    }
    return env;
}

Program::Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    std::vector<char*> args, envp;
    // args and envp point into the caller's strings, which must stay alive through posix_spawn.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string out = (outputs_.path() / "out").string(), err = (outputs_.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin reads from /dev/null, so a spawned program waiting for input sees end of file at once.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // args[0] is taken as a path as is, with no PATH search; pid_ is set only when the spawn
    // succeeded.
    if (::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
    if (started() && !ended_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

std::optional<int> Program::wait(std::chrono::seconds deadline) {
    if (!started() || ended_) return exitCode_;
    const auto until = std::chrono::steady_clock::now() + deadline;
    int status = 0;
    for (;;) {
        // Polls with WNOHANG every 10 ms, so the deadline is checked between polls.
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        // A waitpid error other than EINTR marks the program as ended and returns the exit code
        // held so far.
        if (r < 0 && errno != EINTR) {
            ended_ = true;
            return exitCode_;
        }
        // When the deadline passes, the program is killed and reaped, so its status then shows the
        // signal.
        if (std::chrono::steady_clock::now() > until) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ended_ = true;
    // A program sets either exitCode_ or signal_, depending on how it ended.
    if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
    return exitCode_;
}

std::string Program::out() const {
    return ns::FileManager::contentsAtPath((outputs_.path() / "out").string()).value_or("");
}

std::string Program::err() const {
    return ns::FileManager::contentsAtPath((outputs_.path() / "err").string()).value_or("");
}

std::vector<std::pair<int, std::string>> childProcesses(int parent) {
    std::vector<std::pair<int, std::string>> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only entries of /proc whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (comm) state ppid ...": the command name may hold spaces and parentheses.
        const std::string stat = ns::FileManager::contentsAtPath((entry.path() / "stat").string()).value_or("");
        // rfind finds the name's last ')', so "12 (a) b) S 1 …" gives the name "a) b" and parsing
        // resumes after it.
        const auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        // state is read only to step past it to the ppid field.
        if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent) continue;
        children.emplace_back(std::stoi(name), stat.substr(open + 1, close - open - 1));
    }
    return children;
}

namespace {

constexpr uid_t kNobody = 65534;

// lchown changes links themselves, not their targets, so links in the tree pass over without
// touching what they point to; errors are ignored.
void handOverTree(const std::filesystem::path& root, uid_t uid) {
    std::error_code ec;
    ::lchown(root.c_str(), uid, uid);
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        ::lchown(it->path().c_str(), uid, uid);
    }
}

// The child's answer travels through a pipe; it leaves with _exit so that nothing of the
// parent's test run (its listeners, its static objects) runs twice.
std::string runInChildAs(uid_t uid, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::close(fds[0]);
        // Supplementary groups are dropped and the group is set before the user, because after
        // setuid the process can no longer change its groups; any failure exits with 2.
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        const std::string answer = body();
        // The whole answer goes in one write; a short write exits with 3.
        const bool sent = ::write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[512];
    // Reads until end of file, which comes when the child's write end closes at its exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Any abnormal or nonzero exit becomes a text naming the status instead of the answer, so
    // callers comparing answers see it in their failure message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed with status " + std::to_string(status);
    return answer;
}

}  // namespace

std::string runWithoutPrivileges(const std::filesystem::path& handOver, const std::function<std::string()>& body,
                                 const std::vector<std::filesystem::path>& keptByRoot) {
    // Without root there is no other user to switch to, so the body runs right here with the
    // current rights.
    if (::geteuid() != 0) return body();
    // The tree goes to the unprivileged user first so the child can use its files; the keptByRoot
    // paths then go back to root.
    handOverTree(handOver, kNobody);
    for (const auto& path : keptByRoot) ::lchown(path.c_str(), 0, 0);
    std::string answer = runInChildAs(kNobody, body);
    // Afterwards everything goes back to root, including the kept paths, so the test carries on as
    // before.
    handOverTree(handOver, 0);
    return answer;
}

VirtualMainLoop::VirtualMainLoop()
    : clock_(std::make_shared<ns::VirtualClock>(1'000 * ns::kNanosPerSecond)),
      loop_(std::make_shared<ns::RunLoop>(clock_)),
      previous_(ns::RunLoop::mainShared()) {
    // The previous main loop is kept in previous_ and restored by the destructor, so nested loops
    // must end in reverse order.
    ns::RunLoop::setMain(loop_);
}

VirtualMainLoop::~VirtualMainLoop() { ns::RunLoop::setMain(previous_); }

RealMainLoop::RealMainLoop()
    : loop_(std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>())),
      previous_(ns::RunLoop::mainShared()) {
    // Same swap as the virtual loop, but on a monotonic clock, for tests that need real time to
    // pass.
    ns::RunLoop::setMain(loop_);
}

RealMainLoop::~RealMainLoop() { ns::RunLoop::setMain(previous_); }

}  // namespace testsupport
