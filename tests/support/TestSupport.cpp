#include "tests/support/TestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "platform/foundation/FileManager.h"

namespace testsupport {

namespace {

// Test programs never reach a real sound device: every engine plays through SDL's dummy driver.
// Set once as the program starts, before any thread reads the environment (changing it while
// engines of earlier tests still run would race with them), and only when nobody chose a driver.
const bool kDummySoundDriver = ::setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

}  // namespace

TempDir::TempDir(Medium medium) {
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    const bool inMemory = medium == Medium::Memory && std::filesystem::is_directory(memory, ec) &&
                          ::access(memory.c_str(), W_OK | X_OK) == 0;
    std::string tmpl = ((inMemory ? memory : std::filesystem::temp_directory_path()) / "clipvora-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only entries behind; make everything writable before removing.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot capture the console");
    ::fflush(stderr);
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
    return ns::FileManager::contentsAtPath((dir_.path() / "console").string()).value_or("");
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::function<void(const Report&)>& body) {
    int reports[2], gate[2];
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
        while (::read(gate[0], &go, 1) < 0 && errno == EINTR) {
        }
        body([fd = reports[1]](long n) {
            // Eight bytes to a pipe arrive whole, also when a kill follows at once.
            if (::write(fd, &n, sizeof n) != sizeof n) ::_exit(4);
        });
        ::_exit(0);
    }
    ::close(reports[1]);
    ::close(gate[0]);
    std::unique_ptr<ChildProcess> child(new ChildProcess());
    child->pid_ = pid;
    child->reports_ = reports[0];
    child->gate_ = gate[1];
    return child;
}

ChildProcess::~ChildProcess() {
    if (!exit_) kill();
    if (reports_ >= 0) ::close(reports_);
    if (gate_ >= 0) ::close(gate_);
}

void ChildProcess::release() {
    if (gate_ >= 0) ::close(gate_);
    gate_ = -1;
}

std::optional<long> ChildProcess::next() {
    long n = 0;
    std::size_t got = 0;
    while (got < sizeof n) {
        const ssize_t r = ::read(reports_, reinterpret_cast<char*>(&n) + got, sizeof n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        got += static_cast<std::size_t>(r);
    }
    const auto now = std::chrono::steady_clock::now();
    if (lastReport_) {
        gaps_ += std::chrono::duration_cast<std::chrono::microseconds>(now - *lastReport_);
        ++gapCount_;
    }
    lastReport_ = now;
    return n;
}

std::chrono::microseconds ChildProcess::typicalStep() const {
    return gapCount_ ? gaps_ / gapCount_ : std::chrono::microseconds(0);
}

void ChildProcess::kill(std::chrono::microseconds after) {
    if (after.count() > 0) std::this_thread::sleep_for(after);
    if (!exit_) ::kill(pid_, SIGKILL);
    release();
    wait();
}

int ChildProcess::wait() {
    release();
    if (exit_) return *exit_;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return *exit_;
}

DescriptorStarvation::DescriptorStarvation() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    usual_ = limit.rlim_cur;
    limit.rlim_cur = 3;
    starved_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

void DescriptorStarvation::end() {
    if (!starved_) return;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(usual_);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    starved_ = false;
}

namespace {

constexpr uid_t kNobody = 65534;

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
        if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        const std::string answer = body();
        const bool sent = ::write(fds[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed with status " + std::to_string(status);
    return answer;
}

}  // namespace

std::string runWithoutPrivileges(const std::filesystem::path& handOver, const std::function<std::string()>& body,
                                 const std::vector<std::filesystem::path>& keptByRoot) {
    if (::geteuid() != 0) return body();
    handOverTree(handOver, kNobody);
    for (const auto& path : keptByRoot) ::lchown(path.c_str(), 0, 0);
    std::string answer = runInChildAs(kNobody, body);
    handOverTree(handOver, 0);
    return answer;
}

VirtualMainLoop::VirtualMainLoop()
    : clock_(std::make_shared<ns::VirtualClock>(1'000 * ns::kNanosPerSecond)),
      loop_(std::make_shared<ns::RunLoop>(clock_)),
      previous_(ns::RunLoop::mainShared()) {
    ns::RunLoop::setMain(loop_);
}

VirtualMainLoop::~VirtualMainLoop() { ns::RunLoop::setMain(previous_); }

RealMainLoop::RealMainLoop()
    : loop_(std::make_shared<ns::RunLoop>(std::make_shared<ns::MonotonicClock>())),
      previous_(ns::RunLoop::mainShared()) {
    ns::RunLoop::setMain(loop_);
}

RealMainLoop::~RealMainLoop() { ns::RunLoop::setMain(previous_); }

}  // namespace testsupport
