#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testsupport {

namespace {

// Test programs never reach a real sound device: every engine plays through SDL's dummy driver.
// Set once as the program starts, before any thread reads the environment (changing it while
// engines of earlier tests still run would race with them), and only when nobody chose a driver.
const bool kDummySoundDriver = ::setenv("SDL_AUDIODRIVER", "dummy", 0) == 0;

}  // namespace

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "clipvora-test-XXXXXX").string();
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
